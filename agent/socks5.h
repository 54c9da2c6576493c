#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/net_address.h"

// The SOCKS5 handshake (no authentication, CONNECT only).
namespace socks5 {

enum class Parse { NeedMore, Ok, Bad };

constexpr uint8_t kCommandConnect = 1;

enum Reply : uint8_t {
    kSucceeded = 0,
    kGeneralFailure = 1,
    kNotAllowed = 2,
    kHostUnreachable = 4,
    kConnectionRefused = 5,
    kTtlExpired = 6,
    kCommandNotSupported = 7,
    kAddressNotSupported = 8,
};

// The greeting: version 5, the method count, the methods. `used` is its length.
Parse ReadGreeting(const uint8_t* data, size_t length, size_t& used, bool& noAuthOffered);

// The request: version 5, command, reserved, address type (1, 3, 4), address, port.
// An unknown address type is Bad with `reply` kAddressNotSupported.
Parse ReadRequest(const uint8_t* data, size_t length, size_t& used, uint8_t& command, NetAddress& destination,
                  uint8_t& reply);

// A reply with the given code and an IPv4 bind address of zeros.
std::string BuildReply(uint8_t code);

}  // namespace socks5
