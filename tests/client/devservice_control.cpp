/*
 * Drives the development service through Control, a blocking HTTP GET whose text Set, NextSeq and
 * Log read as JSON. A failed request yields empty text, which the reader refuses, so they return
 * false, 0 or an empty list. Tests take NextSeq before an action and pass it to Log or WaitForLog
 * to leave earlier requests out; Param and SecretPlain then read single entries.
 */
#include "tests/client/devservice_control.h"

#include <windows.h>

#include <cstdio>

#include "foundation/curl_http.h"

namespace devservice {

std::string Control(const std::string& actionAndQuery) {
    std::string url = kBaseUrl;
    url.append("_control/").append(actionAndQuery);
    std::string body;
    if (CurlHttpGet(url, body) != 0) return std::string();
    return body;
}

void Reset() { Control("reset"); }

void ResetSwitches() { Control("reset?only=switches"); }

bool Set(const std::string& query) {
    JsonValue answer;
    return ReadJsonObject(Control("set?" + query), answer) && answer["switches"].IsObject();
}

int NextSeq() {
    JsonValue answer;
    if (!ReadJsonObject(Control("log?since=0&endpoint=none"), answer)) return 0;
    return static_cast<int>(answer["next"].AsInt64());
}

std::vector<JsonValue> Log(const std::string& endpoint, int since) {
    std::vector<JsonValue> entries;
    JsonValue answer;
    if (!ReadJsonObject(Control("log?since=" + std::to_string(since) + "&endpoint=" + endpoint), answer))
        return entries;
    const JsonValue list = answer["entries"];
    for (size_t i = 0; i < list.Size(); ++i) entries.push_back(list.At(i));
    return entries;
}

std::vector<JsonValue> WaitForLog(const std::string& endpoint, size_t count, int since, unsigned timeoutMs) {
    const DWORD start = GetTickCount();
    std::vector<JsonValue> entries = Log(endpoint, since);
    // The unsigned difference stays right when the tick count wraps. On a time-out the shorter
    // list is returned, so callers check its size.
    while (entries.size() < count && GetTickCount() - start < timeoutMs) {
        Sleep(50);
        entries = Log(endpoint, since);
    }
    return entries;
}

std::string Param(const JsonValue& entry, const char* list, const std::string& name) {
    const JsonValue pairs = entry[list];
    for (size_t i = 0; i < pairs.Size(); ++i)
        if (pairs.At(i).At(0).AsText() == name) return pairs.At(i).At(1).AsText();
    // A marker rather than empty text, so a missing parameter differs from one sent empty.
    return "<absent>";
}

std::string SecretPlain(const JsonValue& entry) {
    const std::string hex = entry["secret_plain_hex"].AsText();
    std::string bytes;
    // Takes two hex digits per byte, "4a" giving 0x4A; an odd last digit is left out.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        unsigned value = 0;
        std::sscanf(hex.c_str() + i, "%2x", &value);
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string UrlEncode(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up shift to an index of 0 to 15: 0xE9 becomes "%E9".
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace devservice
