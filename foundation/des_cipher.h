#pragma once
#include <cstddef>
#include <string>
#include <vector>

// DES-CBC with PKCS#5 padding under the text-cipher key and initialisation vector
// (settings "textCipherKey", "textCipherIv"). Reentrant; nothing here throws on bad input.
class DesBase64 {
public:
    virtual ~DesBase64() = default;
};

// The text up to its first zero byte, enciphered, as lower-case hex; empty for an empty text.
std::string DesEncryptToHex(const std::string& text);

// Deciphers hex text (either case). False, leaving `plain` untouched, when it holds no
// whole 8-byte block. Otherwise `plain` is the deciphered text up to its first zero byte,
// without its padding when that is valid. A wrong key is not detected.
bool DesDecryptFromHex(const std::string& hex, std::string& plain);

// Pads and enciphers `length` bytes: length - (length mod 8) + 8 cipher bytes.
// False, writing nothing, for null data or a zero length.
bool DesEncryptCbc(const unsigned char* data, size_t length, std::vector<unsigned char>& cipher);

// Deciphers and strips valid padding. False for a length of 0, not a multiple of 8, or
// invalid padding.
bool DesDecryptCbc(const unsigned char* data, size_t length, std::vector<unsigned char>& plain);
