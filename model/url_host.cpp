/*
 * Extracts the host by matching a known scheme and cutting the remainder at the first separator,
 * keeping the host's letter case.
 */
#include "model/url_host.h"

namespace {

// Only the text is lowered, so the prefix must be given in lower case. Just the letters A to Z are
// folded, whatever the locale.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string GetHostFromUrl(const std::string& url) {
    static const char* const kSchemes[] = {"http://", "https://", "ftp://"};
    for (const char* scheme : kSchemes) {
        std::string prefix(scheme);
        if (!StartsWithNoCase(url, prefix)) continue;
        std::string rest = url.substr(prefix.size());
        size_t cut = rest.find_first_of("/\\");
        // For a remainder of "abc:81/x" this leaves "abc:81", and the colon cut below leaves
        // "abc".
        if (cut != std::string::npos) rest.resize(cut);
        cut = rest.find(':');
        if (cut != std::string::npos) rest.resize(cut);
        return rest;
    }
    return std::string();
}
