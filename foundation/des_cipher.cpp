#include "foundation/des_cipher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/des_block.h"
#include "foundation/hex.h"
#include "foundation/pkcs5.h"
#include "foundation/text_cipher_key.h"

namespace {

constexpr size_t kBlockSize = 8;

// `length` is a multiple of 8.
std::vector<unsigned char> CbcEncipher(const unsigned char* data, size_t length) {
    const des_detail::DesRoundKeys& keys = TextCipherRoundKeys();
    std::vector<unsigned char> out(length);
    uint8_t chain[kBlockSize];
    std::memcpy(chain, TextCipherIv(), kBlockSize);
    for (size_t offset = 0; offset < length; offset += kBlockSize) {
        uint8_t block[kBlockSize];
        for (size_t i = 0; i < kBlockSize; ++i) block[i] = data[offset + i] ^ chain[i];
        des_detail::DesCryptBlock(block, chain, keys, true);
        std::memcpy(out.data() + offset, chain, kBlockSize);
    }
    return out;
}

// `length` is a multiple of 8.
std::vector<unsigned char> CbcDecipher(const unsigned char* data, size_t length) {
    const des_detail::DesRoundKeys& keys = TextCipherRoundKeys();
    std::vector<unsigned char> out(length);
    const uint8_t* chain = TextCipherIv();
    for (size_t offset = 0; offset < length; offset += kBlockSize) {
        uint8_t block[kBlockSize];
        des_detail::DesCryptBlock(data + offset, block, keys, false);
        for (size_t i = 0; i < kBlockSize; ++i) out[offset + i] = block[i] ^ chain[i];
        chain = data + offset;
    }
    return out;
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
