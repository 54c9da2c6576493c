/*
 * Encrypts data with the Windows data protection API for the current user, as binary or as marked
 * hexadecimal text. The text functions wrap the binary pair: one adds the marker and two digits
 * per byte, the other checks the marker, rebuilds the bytes and passes them on.
 * ProtectForUserAsText signals failure by an empty string, so callers must test for that before
 * storing the result.
 */
#include "foundation/user_protect.h"

#include <windows.h>
#include <wincrypt.h>

namespace {

constexpr char kMarker[] = "dpapi:";
// sizeof counts the closing zero, so one is taken off, leaving 6.
constexpr size_t kMarkerLength = sizeof(kMarker) - 1;

// Owns a buffer that the API allocated, to be released with LocalFree. After decryption it holds
// the plain secret, so it is wiped before it is freed.
struct LocalBlob {
    DATA_BLOB blob = {};
    ~LocalBlob() {
        if (blob.pbData != nullptr) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ProtectForUser(const std::string& plain, std::string& blob) {
    DATA_BLOB in = {static_cast<DWORD>(plain.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    LocalBlob out;
    // With the UI forbidden, the call fails instead of showing a prompt.
    if (!CryptProtectData(&in, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
        return false;
    }
    blob.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
    return true;
}

bool UnprotectForUser(const std::string& blob, std::string& plain) {
    if (blob.empty()) return false;
    DATA_BLOB in = {static_cast<DWORD>(blob.size()),
                    reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
    LocalBlob out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out.blob)) {
        return false;
    }
    plain.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
    return true;
}

std::string ProtectForUserAsText(const std::string& plain) {
    std::string blob;
    if (!ProtectForUser(plain, blob)) return std::string();
    static const char kDigits[] = "0123456789abcdef";
    std::string text(kMarker);
    for (unsigned char c : blob) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

bool IsProtectedText(const std::string& text) { return text.compare(0, kMarkerLength, kMarker) == 0; }

bool UnprotectTextForUser(const std::string& text, std::string& plain) {
    // The marker test must come first: it proves there are at least six characters, so the
    // subtraction cannot wrap. An even remainder ensures that text[i + 1] exists in the loop.
    if (!IsProtectedText(text) || (text.size() - kMarkerLength) % 2 != 0) return false;
    std::string blob;
    for (size_t i = kMarkerLength; i < text.size(); i += 2) {
        int high = HexDigit(text[i]);
        int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        blob += static_cast<char>(high * 16 + low);
    }
    // `plain` is still untouched at this point. A marker with nothing after it gives an empty
    // blob, which UnprotectForUser refuses.
    return UnprotectForUser(blob, plain);
}
