/*
 * Parses the two messages a SOCKS5 client sends and builds the reply, working on bytes alone
 * without touching a socket. NeedMore asks the caller to append bytes and parse again from the
 * start; after Ok it drops `used` bytes, and what remains belongs to the next step. The greeting
 * comes first, then the request.
 */
#include "agent/socks5.h"

namespace socks5 {

Parse ReadGreeting(const uint8_t* data, size_t length, size_t& used, bool& noAuthOffered) {
    // A wrong version is refused on its first byte instead of waiting for a second.
    if (length < 2) return length == 1 && data[0] != 5 ? Parse::Bad : Parse::NeedMore;
    if (data[0] != 5 || data[1] == 0) return Parse::Bad;
    const size_t total = 2 + data[1];
    if (length < total) return Parse::NeedMore;
    noAuthOffered = false;
    for (size_t i = 2; i < total; ++i)
        if (data[i] == 0) noAuthOffered = true;
    used = total;
    return Parse::Ok;
}

Parse ReadRequest(const uint8_t* data, size_t length, size_t& used, uint8_t& command, NetAddress& destination,
                  uint8_t& reply) {
    reply = kGeneralFailure;
    if (length >= 1 && data[0] != 5) return Parse::Bad;
    // The fifth byte is needed before the size is known: for a name it holds the length.
    if (length < 5) return Parse::NeedMore;
    size_t addressLength;
    switch (data[3]) {
    case 1: addressLength = 4; break;
    case 4: addressLength = 16; break;
    case 3:
        addressLength = 1 + data[4];
        if (data[4] == 0) return Parse::Bad;
        break;
    default: reply = kAddressNotSupported; return Parse::Bad;
    }
    // Header, address and port: a name of 11 characters gives 4 + 12 + 2 = 18 bytes.
    const size_t total = 4 + addressLength + 2;
    if (length < total) return Parse::NeedMore;
    command = data[1];
    // High byte first: 0x01 0xBB gives 443.
    const uint16_t port = static_cast<uint16_t>(data[total - 2] << 8 | data[total - 1]);
    NetAddress address;
    address.port = port;
    if (data[3] == 1) {
        address.kind = NetAddress::Kind::IPv4;
        for (int i = 0; i < 4; ++i) address.ip[i] = data[4 + i];
        address.host = std::to_string(data[4]) + "." + std::to_string(data[5]) + "." + std::to_string(data[6]) +
                       "." + std::to_string(data[7]);
    } else if (data[3] == 4) {
        address.kind = NetAddress::Kind::IPv6;
        static const char digits[] = "0123456789abcdef";
        for (int i = 0; i < 16; ++i) address.ip[i] = data[4 + i];
        for (int group = 0; group < 8; ++group) {
            if (group) address.host += ':';
            const unsigned value = static_cast<unsigned>(data[4 + 2 * group] << 8 | data[5 + 2 * group]);
            bool leading = true;
            for (int shift = 12; shift >= 0; shift -= 4) {
                const unsigned digit = (value >> shift) & 0xF;
                // Drops leading zeros but keeps the last digit: 0x0db8 gives "db8", 0 gives "0".
                if (leading && digit == 0 && shift > 0) continue;
                leading = false;
                address.host += digits[digit];
            }
        }
    } else {
        const std::string name(reinterpret_cast<const char*>(data + 5), data[4]);
        if (!MakeNetAddress(name, port, address)) return Parse::Bad;
    }
    destination = address;
    used = total;
    reply = kSucceeded;
    return Parse::Ok;
}

std::string BuildReply(uint8_t code) {
    // The explicit lengths keep the zero bytes, at which a plain literal would end.
    return std::string("\x05", 1) + static_cast<char>(code) + std::string("\x00\x01\x00\x00\x00\x00\x00\x00", 8);
}

}  // namespace socks5
