#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A destination a proxy client asked for: a host name or an IP address, and a port.
struct NetAddress {
    enum class Kind { Domain, IPv4, IPv6 };
    Kind kind = Kind::Domain;
    std::string host;                 // the name, or the address as text
    std::array<uint8_t, 16> ip{};     // the first 4 bytes for IPv4
    uint16_t port = 0;

    // "host:port", IPv6 in brackets.
    std::string ToString() const;
};

bool ParseIPv4(const std::string& text, uint8_t out[4]);
bool ParseIPv6(const std::string& text, uint8_t out[16]);

// Classifies `host` (an IPv6 address may come in brackets). False for an empty host, one
// longer than 255 bytes, or one with a control byte or a blank.
bool MakeNetAddress(const std::string& host, uint16_t port, NetAddress& address);

// The Shadowsocks address header: type, address, port in network order.
std::vector<uint8_t> ShadowsocksAddressHeader(const NetAddress& address);
