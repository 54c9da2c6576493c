#pragma once
#include <algorithm>
#include <string>

// Host names, rule types and keys compare without regard to ASCII letter case; other bytes
// (GBK, UTF-8) stay as they are.
inline std::string LowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}
