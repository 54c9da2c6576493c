/*
 * Converts between raw bytes and hex text with two functions that share no state.
 */
#include "foundation/hex.h"

#include <cstdlib>

std::string BytesToHex(const unsigned char* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // The high half comes first, so 0x4f gives "4f".
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0f];
    }
    return hex;
}

std::vector<unsigned char> HexToBytes(const std::string& hex) {
    std::vector<unsigned char> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // strtol needs terminated text, so each pair carries its own zero.
        const char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
        bytes[i] = static_cast<unsigned char>(std::strtol(pair, nullptr, 16));
    }
    return bytes;
}
