#pragma once
#include <windows.h>
#include <string>

// ICMP echo through "ICMP.DLL", loaded at run time and kept for the process.
bool LoadIcmpApi();

// The IPv4 address (network order) to ping: a dotted address as it stands, without a
// lookup; otherwise the first address the name resolves to. `lookedUp` tells which.
bool ResolvePingAddress(const std::string& host, ULONG& address, bool& lookedUp);

// One echo of 32 bytes (TTL 128); true when a reply with status 0 arrived within the
// time-out, `roundTripMs` then holding its round trip. LoadIcmpApi must have succeeded.
bool IcmpPingHost(const std::string& host, DWORD timeoutMs, DWORD& roundTripMs);

// Winsock started for the life of the object (names are resolved through it).
class CPing {
public:
    CPing();
    virtual ~CPing();
    CPing(const CPing&) = delete;
    CPing& operator=(const CPing&) = delete;

private:
    bool started = false;
};
