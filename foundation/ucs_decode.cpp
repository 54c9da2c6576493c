#include "foundation/ucs_decode.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kEscapeLength = 6;

// One UTF-16 unit in the ANSI code page; nothing for 0 or a unit that needs more than
// two bytes.
void AppendUnit(wchar_t unit, std::string& out) {
    // Four zeroed bytes, of which the call may fill three, leave the terminator that the append
    // relies on.
    char converted[4] = {};
    WideCharToMultiByte(CP_ACP, 0, &unit, 1, converted, 3, nullptr, nullptr);
    out += converted;
}

}  // namespace

bool UcsDecode::Decode(std::string text, std::string& out) {
    for (size_t at = text.find("\\u"); at != std::string::npos; at = text.find("\\u", at + 2)) {
        text[at] = '0';  // same length: in place
        text[at + 1] = 'x';
    }
    std::string decoded;
    size_t position = 0;
    while (position < text.size()) {
        const size_t escape = text.find("0x", position);
        if (escape == std::string::npos) {
            decoded.append(text, position, std::string::npos);
            break;
        }
        if (escape > position) {
            decoded.append(text, position, escape - position);
            position = escape;
            continue;
        }
        const std::string digits = text.substr(position, kEscapeLength);
        const long value = std::strtol(digits.c_str(), nullptr, 16);
        AppendUnit(static_cast<wchar_t>(value & 0xffff), decoded);
        position += kEscapeLength;
    }
    out = std::move(decoded);
    return true;
}
