/*
 * Replaces characters in place, with one template serving narrow and wide text; the length stays
 * the same.
 */
#include "foundation/path_chars.h"

namespace {

template <typename Text>
void Replace(Text& text) {
    for (auto& c : text) {
        if (c == '.' || c == ':' || c == '\\') c = '_';
    }
}

}  // namespace

void ReplacePathChars(std::string& text) { Replace(text); }
void ReplacePathChars(std::wstring& text) { Replace(text); }
