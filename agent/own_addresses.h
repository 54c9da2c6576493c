#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/net_address.h"

// What names this machine: loopback and unspecified addresses, the addresses of its
// interfaces, "localhost" and its host name. A request for the agent's own port on any of
// them would connect the agent to itself, again and again.
class OwnAddresses {
public:
    OwnAddresses() = default;
    OwnAddresses(std::vector<std::array<uint8_t, 16>> interfaceAddresses, std::vector<bool> interfaceIsV6,
                 std::vector<std::string> hostNames);

    // Reads the interfaces and the host name of this machine; nothing leaves it.
    static OwnAddresses OfThisMachine();

    // True when `destination`, whatever its port, names this machine.
    bool Names(const NetAddress& destination) const;

private:
    bool IsOwnV4(const uint8_t* ip) const;
    bool IsOwnV6(const uint8_t* ip) const;

    std::vector<std::array<uint8_t, 16>> v4;  // the first 4 bytes used
    std::vector<std::array<uint8_t, 16>> v6;
    std::vector<std::string> names;  // lower case
};
