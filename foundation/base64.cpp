/*
 * Turns bytes into text three at a time and back, each three bytes and their four characters
 * meeting in one 24-bit group. Decoding builds its result aside and hands it over at the end, so a
 * refused text leaves the caller's vector as it was.
 */
#include "foundation/base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // '=' lands here too, which is how padding in a wrong place gets refused.
    return -1;
}

}  // namespace

std::string Base64Encode(const unsigned char* bytes, size_t length) {
    std::string text;
    text.reserve(4 * ((length + 2) / 3));
    for (size_t i = 0; i < length; i += 3) {
        // Only the last group can be short; its missing bytes stay zero in the group and show as
        // '='.
        const size_t n = length - i < 3 ? length - i : 3;
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (n > 1) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        text += kAlphabet[(group >> 18) & 0x3f];
        text += kAlphabet[(group >> 12) & 0x3f];
        text += n > 1 ? kAlphabet[(group >> 6) & 0x3f] : '=';
        text += n > 2 ? kAlphabet[group & 0x3f] : '=';
    }
    return text;
}

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
    return Base64Encode(bytes.data(), bytes.size());
}

bool Base64Decode(const std::string& text, std::vector<unsigned char>& bytes) {
    // An empty text passes and decodes to no bytes.
    if (text.size() % 4 != 0) return false;
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        // Example: "QQ==" has padding 2, its digits 16, 16, 0, 0 make the group 0x410000, and the
        // one byte kept is 0x41, 'A'.
        if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            int value = 0;
            if (k < 4 - static_cast<size_t>(padding)) {
                value = DigitValue(text[i + k]);
                if (value < 0) return false;
            }
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        out.push_back(static_cast<unsigned char>(group >> 16));
        if (padding < 2) out.push_back(static_cast<unsigned char>(group >> 8));
        if (padding < 1) out.push_back(static_cast<unsigned char>(group));
    }
    bytes = std::move(out);
    return true;
}
