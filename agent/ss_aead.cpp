/*
 * Derives keys and seals or opens chunks with an AEAD cipher from mbed TLS. The password gives a
 * master key of the cipher's size, the master key and a salt give a session subkey, and AeadKey
 * holds the library state for that subkey. AeadCipher adds a nonce that steps once per chunk, so
 * both ends must handle chunks in the same order.
 */
#include "agent/ss_aead.h"

#include <cstring>

#include <mbedtls/chachapoly.h>
#include <mbedtls/gcm.h>
#include <mbedtls/hkdf.h>
#include <mbedtls/md.h>
#include <mbedtls/md5.h>

namespace ss {

bool FindCipher(const std::string& name, CipherSpec& spec) {
    if (name == "chacha20-ietf-poly1305") spec = {AeadKind::ChaCha20Poly1305, 32};
    else if (name == "aes-256-gcm") spec = {AeadKind::Aes256Gcm, 32};
    else if (name == "aes-128-gcm") spec = {AeadKind::Aes128Gcm, 16};
    else return false;
    return true;
}

std::vector<uint8_t> MasterKey(const std::string& password, size_t keySize) {
    std::vector<uint8_t> key;
    std::vector<uint8_t> block;
    // Each digest covers the previous one followed by the password, the first the password alone.
    // A 32-byte key takes two rounds of 16 bytes, a 16-byte key one.
    while (key.size() < keySize) {
        std::vector<uint8_t> input = block;
        input.insert(input.end(), password.begin(), password.end());
        uint8_t digest[16];
        mbedtls_md5_ret(input.data(), input.size(), digest);
        block.assign(digest, digest + 16);
        key.insert(key.end(), block.begin(), block.end());
    }
    key.resize(keySize);
    return key;
}

std::vector<uint8_t> SessionSubkey(const std::vector<uint8_t>& masterKey, const uint8_t* salt, size_t saltSize) {
    static const char info[] = "ss-subkey";
    std::vector<uint8_t> subkey(masterKey.size());
    // The size less one leaves out the literal's closing zero, which would change the subkey.
    mbedtls_hkdf(mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), salt, saltSize, masterKey.data(), masterKey.size(),
                 reinterpret_cast<const unsigned char*>(info), sizeof info - 1, subkey.data(), subkey.size());
    return subkey;
}

// Only the member that `kind` selects is set up, used and freed.
struct AeadKey::Context {
    mbedtls_chachapoly_context chachapoly;
    mbedtls_gcm_context gcm;
};

AeadKey::AeadKey(AeadKind kindOf, const std::vector<uint8_t>& subkey)
    : kind(kindOf), context(std::make_unique<Context>()) {
    if (kind == AeadKind::ChaCha20Poly1305) {
        mbedtls_chachapoly_init(&context->chachapoly);
        mbedtls_chachapoly_setkey(&context->chachapoly, subkey.data());
    } else {
        mbedtls_gcm_init(&context->gcm);
        // The key size is given in bits: 32 bytes become 256.
        mbedtls_gcm_setkey(&context->gcm, MBEDTLS_CIPHER_ID_AES, subkey.data(),
                           static_cast<unsigned>(subkey.size() * 8));
    }
}

AeadKey::~AeadKey() {
    if (kind == AeadKind::ChaCha20Poly1305) mbedtls_chachapoly_free(&context->chachapoly);
    else mbedtls_gcm_free(&context->gcm);
}

// The tag goes right behind the ciphertext, so `out` needs room for length + kTagSize bytes.
void AeadKey::Seal(const uint8_t* nonce, const uint8_t* in, size_t length, uint8_t* out) {
    if (kind == AeadKind::ChaCha20Poly1305) {
        mbedtls_chachapoly_encrypt_and_tag(&context->chachapoly, length, nonce, nullptr, 0, in, out, out + length);
    } else {
        mbedtls_gcm_crypt_and_tag(&context->gcm, MBEDTLS_GCM_ENCRYPT, length, nonce, kNonceSize, nullptr, 0, in,
                                  out, kTagSize, out + length);
    }
}

// `length` counts the ciphertext without its tag, which is read from in + length. False means the
// tag did not match or the call failed.
bool AeadKey::Open(const uint8_t* nonce, const uint8_t* in, size_t length, uint8_t* out) {
    int result;
    if (kind == AeadKind::ChaCha20Poly1305) {
        result = mbedtls_chachapoly_auth_decrypt(&context->chachapoly, length, nonce, nullptr, 0, in + length, in,
                                                 out);
    } else {
        result = mbedtls_gcm_auth_decrypt(&context->gcm, length, nonce, kNonceSize, nullptr, 0, in + length,
                                          kTagSize, in, out);
    }
    return result == 0;
}

void AeadCipher::Advance() {
    // Adds one to a little-endian number, carrying on only while a byte wraps to zero: FF 00
    // becomes 00 01.
    for (uint8_t& byte : nonce)
        if (++byte != 0) break;
}

void AeadCipher::Seal(const uint8_t* in, size_t length, uint8_t* out) {
    key.Seal(nonce, in, length, out);
    Advance();
}

bool AeadCipher::Open(const uint8_t* in, size_t length, uint8_t* out) {
    const bool opened = key.Open(nonce, in, length, out);
    // The nonce moves on even when opening failed, so the same chunk cannot be tried again.
    Advance();
    return opened;
}

// Gives the caller the nonce for one chunk and steps past it, so this object goes on with the
// following chunk.
void AeadCipher::TakeNonce(uint8_t* out) {
    std::memcpy(out, nonce, kNonceSize);
    Advance();
}

}  // namespace ss
