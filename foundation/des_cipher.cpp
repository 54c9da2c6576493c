#include "foundation/des_cipher.h"

#include <mbedtls/des.h>

#include <algorithm>
#include <cstring>

#include "foundation/hex.h"
#include "foundation/pkcs5.h"
#include "foundation/text_cipher_key.h"

// The block cipher is mbedTLS's DES, the library the agent's ciphers come from.
#if !defined(MBEDTLS_DES_C)
#error "mbedTLS is built without DES (MBEDTLS_DES_C), which scripts/bootstrap turns on"
#endif

namespace {

constexpr size_t kBlockSize = 8;

// DES-CBC of whole blocks under the text-cipher key and IV. A context per call (its key
// schedule is a few microseconds): nothing is shared between the threads that cipher at
// the same time. Parity bits of the key are ignored, as DES does.
std::vector<unsigned char> Cbc(int mode, const unsigned char* data, size_t length) {
    std::vector<unsigned char> out(length);
    unsigned char chain[kBlockSize];
    std::memcpy(chain, TextCipherIv(), kBlockSize);
    mbedtls_des_context context;
    mbedtls_des_init(&context);
    if (mode == MBEDTLS_DES_ENCRYPT) mbedtls_des_setkey_enc(&context, TextCipherKey());
    else mbedtls_des_setkey_dec(&context, TextCipherKey());
    // Fails only for a length that is not whole blocks, which no caller passes.
    mbedtls_des_crypt_cbc(&context, mode, length, chain, data, out.data());
    mbedtls_des_free(&context);
    return out;
}

// `length` is a multiple of 8.
std::vector<unsigned char> CbcEncipher(const unsigned char* data, size_t length) {
    return Cbc(MBEDTLS_DES_ENCRYPT, data, length);
}

// `length` is a multiple of 8.
std::vector<unsigned char> CbcDecipher(const unsigned char* data, size_t length) {
    return Cbc(MBEDTLS_DES_DECRYPT, data, length);
}

}  // namespace

std::string DesEncryptToHex(const std::string& text) {
    const size_t length = std::strlen(text.c_str());
    if (length == 0) return std::string();
    std::vector<unsigned char> padded =
        AddPkcs5Padding(reinterpret_cast<const unsigned char*>(text.data()), length);
    std::vector<unsigned char> cipher = CbcEncipher(padded.data(), padded.size());
    return BytesToHex(cipher.data(), cipher.size());
}

bool DesDecryptFromHex(const std::string& hex, std::string& plain) {
    std::vector<unsigned char> cipher = HexToBytes(hex);
    if (cipher.empty() || cipher.size() % kBlockSize != 0) return false;
    std::vector<unsigned char> deciphered = CbcDecipher(cipher.data(), cipher.size());
    // The result is a text: it ends at its first zero byte, and only then is the padding
    // looked at.
    const size_t textLength = static_cast<size_t>(
        std::find(deciphered.begin(), deciphered.end(), 0) - deciphered.begin());
    const size_t pad = Pkcs5PaddingLength(deciphered.data(), textLength);
    plain.assign(reinterpret_cast<const char*>(deciphered.data()), textLength - pad);
    return true;
}

bool DesEncryptCbc(const unsigned char* data, size_t length, std::vector<unsigned char>& cipher) {
    if (data == nullptr || length == 0) return false;
    std::vector<unsigned char> padded = AddPkcs5Padding(data, length);
    cipher = CbcEncipher(padded.data(), padded.size());
    return true;
}

bool DesDecryptCbc(const unsigned char* data, size_t length, std::vector<unsigned char>& plain) {
    if (data == nullptr || length == 0 || length % kBlockSize != 0) return false;
    std::vector<unsigned char> deciphered = CbcDecipher(data, length);
    if (!StripPkcs5Padding(deciphered)) return false;
    plain = std::move(deciphered);
    return true;
}
