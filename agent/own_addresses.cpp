#include "agent/own_addresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstring>

#include "agent/ascii_text.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The numeric forms Windows also reads as IPv4 ("127.1", "0x7f000001", "2130706433"): a name
// made of them is an address to whoever resolves it.
bool LooseIPv4(const std::string& text, uint8_t out[4]) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' ||
                   c == 'X' || c == '.';
        }))
        return false;
    const unsigned long address = inet_addr(text.c_str());
    if (address == INADDR_NONE) return false;
    std::memcpy(out, &address, 4);
    return true;
}

}  // namespace

OwnAddresses::OwnAddresses(std::vector<std::array<uint8_t, 16>> interfaceAddresses, std::vector<bool> interfaceIsV6,
                           std::vector<std::string> hostNames) {
    for (size_t i = 0; i < interfaceAddresses.size(); ++i)
        (interfaceIsV6[i] ? v6 : v4).push_back(interfaceAddresses[i]);
    for (std::string& name : hostNames)
        if (!name.empty()) names.push_back(LowerAscii(name));
}

OwnAddresses OwnAddresses::OfThisMachine() {
    std::vector<std::array<uint8_t, 16>> addresses;
    std::vector<bool> isV6;
    ULONG size = 16 * 1024;
    std::vector<uint8_t> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                      nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result == NO_ERROR) {
        for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
            for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
                const sockaddr* address = unicast->Address.lpSockaddr;
                std::array<uint8_t, 16> ip{};
                if (address->sa_family == AF_INET) {
                    std::memcpy(ip.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
                    addresses.push_back(ip);
                    isV6.push_back(false);
                } else if (address->sa_family == AF_INET6) {
                    std::memcpy(ip.data(), &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
                    addresses.push_back(ip);
                    isV6.push_back(true);
                }
            }
        }
    }
    std::vector<std::string> hostNames;
    char name[256];
    if (gethostname(name, sizeof name) == 0) hostNames.push_back(name);
    DWORD length = sizeof name;
    if (GetComputerNameExA(ComputerNameDnsFullyQualified, name, &length)) hostNames.push_back(name);
    return OwnAddresses(std::move(addresses), std::move(isV6), std::move(hostNames));
}

bool OwnAddresses::IsOwnV4(const uint8_t* ip) const {
    if (ip[0] == 127) return true;                                   // loopback
    if (ip[0] == 0 && ip[1] == 0 && ip[2] == 0 && ip[3] == 0) return true;  // "this host"
    return std::any_of(v4.begin(), v4.end(), [ip](const std::array<uint8_t, 16>& own) {
        return std::memcmp(own.data(), ip, 4) == 0;
    });
}

bool OwnAddresses::IsOwnV6(const uint8_t* ip) const {
    static const uint8_t zeros[16] = {};
    static const uint8_t mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(ip, zeros, 15) == 0 && (ip[15] == 0 || ip[15] == 1)) return true;  // :: and ::1
    if (std::memcmp(ip, mappedPrefix, 12) == 0) return IsOwnV4(ip + 12);
    return std::any_of(v6.begin(), v6.end(), [ip](const std::array<uint8_t, 16>& own) {
        return std::memcmp(own.data(), ip, 16) == 0;
    });
}

bool OwnAddresses::Names(const NetAddress& destination) const {
    if (destination.kind == NetAddress::Kind::IPv4) return IsOwnV4(destination.ip.data());
    if (destination.kind == NetAddress::Kind::IPv6) return IsOwnV6(destination.ip.data());
    std::string host = LowerAscii(destination.host);
    while (!host.empty() && host.back() == '.') host.pop_back();
    if (host == "localhost" || EndsWith(host, ".localhost")) return true;
    if (std::find(names.begin(), names.end(), host) != names.end()) return true;
    uint8_t loose[4];
    return LooseIPv4(host, loose) && IsOwnV4(loose);
}
