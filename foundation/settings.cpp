/*
 * Looks a named value up in the current user's registry and falls back to the caller's default
 * when it cannot be used. ReadText and ReadNumber both go through Query, which opens the key
 * afresh on each call and turns either kind of value into narrow text, so ReadNumber parses even a
 * REG_DWORD from its decimal form. A missing key, a missing value and an unsupported type all end
 * in the default, with no error reported.
 */
#include "foundation/settings.h"

#include <cstdlib>
#include <vector>

#include "foundation/unique_handle.h"

namespace settings {
namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\VexaForWindows\\Settings";

UniqueKey OpenSettingsKey() {
    UniqueKey key;
    // On failure the handle is given up without closing, so whatever the call left in it never
    // reaches RegCloseKey.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        key.Release();
    return key;
}

std::wstring Widen(const char* text) {
    // A length of -1 makes the count include the terminating zero, which is cut off again below:
    // "abc" gives n = 4 and a string of 3.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string Narrow(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// The value as text: REG_SZ as it stands, REG_DWORD in decimal. False when absent.
bool Query(const char* name, std::string& out) {
    const UniqueKey key = OpenSettingsKey();
    if (!key) return false;
    std::wstring wname = Widen(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.Get(), wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return false;
    }
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD value = 0;
        if (RegQueryValueExW(key.Get(), wname.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
            return false;
        }
        out = std::to_string(value);
        return true;
    }
    // A REG_EXPAND_SZ is accepted too, but its %variables% are returned unexpanded.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // One unit beyond the stored size, withheld from the call below, keeps a zero at the end: 16
    // bytes give 9 units, of which 8 may be written.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(key.Get(), wname.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(buffer.data()), &bytes) != ERROR_SUCCESS) {
        return false;
    }
    out = Narrow(std::wstring(buffer.data()));  // the stored text may or may not end in a zero
    return true;
}

}  // namespace

std::string ReadText(const char* name, const std::string& builtIn) {
    std::string value;
    return Query(name, value) ? value : builtIn;
}

DWORD ReadNumber(const char* name, DWORD builtIn) {
    std::string value;
    if (!Query(name, value) || value.empty()) return builtIn;
    char* end = nullptr;
    unsigned long number = std::strtoul(value.c_str(), &end, 10);
    // The digits must reach the end of the text: "250" is accepted, while "250ms" stops at the m
    // and yields the default.
    return (end != nullptr && *end == '\0') ? static_cast<DWORD>(number) : builtIn;
}

}  // namespace settings
