/*
 * Hands a text to the shell only after it has passed as a web address. OpenUrl relies on the check
 * inside ShellOpenWebAddress and ignores its answer.
 */
#include "foundation/browser_agent.h"

#include <windows.h>
#include <shellapi.h>

#include "foundation/ansi_text.h"

namespace {

// Only `text` is lowered, so `prefix` must be in lower case.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsWebAddress(const std::string& url) {
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
    // Unsigned, since as negative chars the bytes from 0x80 up would count as control characters.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F || c == '"') return false;
    }
    return true;
}

bool ShellOpenWebAddress(const std::string& url, int showCommand) {
    if (!IsWebAddress(url)) return false;
    ShellExecuteW(nullptr, L"open", AnsiToWide(url).c_str(), nullptr, nullptr, showCommand);
    return true;
}

bool BrowserAgent::OpenUrl(const std::string& url) {
    ShellOpenWebAddress(url, SW_SHOWNORMAL);
    return true;
}
