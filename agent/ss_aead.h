#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The AEAD ciphers of the Shadowsocks protocol and its key derivation.
namespace ss {

enum class AeadKind { ChaCha20Poly1305, Aes256Gcm, Aes128Gcm };

constexpr size_t kTagSize = 16;
constexpr size_t kNonceSize = 12;

struct CipherSpec {
    AeadKind kind = AeadKind::ChaCha20Poly1305;
    size_t keySize = 32;  // the salt has the same size
};

// "chacha20-ietf-poly1305", "aes-256-gcm", "aes-128-gcm".
bool FindCipher(const std::string& name, CipherSpec& spec);

// EVP_BytesToKey with MD5 and no salt: the master key of a password.
std::vector<uint8_t> MasterKey(const std::string& password, size_t keySize);

// HKDF-SHA1 of the master key with the connection's salt and the info "ss-subkey".
std::vector<uint8_t> SessionSubkey(const std::vector<uint8_t>& masterKey, const uint8_t* salt, size_t saltSize);

// A session subkey ready to seal or open with any nonce. Not for two threads at once: a
// thread that opens chunks of its own makes its own key from the same subkey.
class AeadKey {
public:
    AeadKey(AeadKind kind, const std::vector<uint8_t>& subkey);
    ~AeadKey();
    AeadKey(const AeadKey&) = delete;
    AeadKey& operator=(const AeadKey&) = delete;

    // `out` receives length cipher bytes followed by the tag.
    void Seal(const uint8_t* nonce, const uint8_t* in, size_t length, uint8_t* out);
    // `in` holds length cipher bytes followed by the tag. False when the tag does not verify.
    bool Open(const uint8_t* nonce, const uint8_t* in, size_t length, uint8_t* out);

private:
    struct Context;
    AeadKind kind;
    std::unique_ptr<Context> context;
};

// One direction of a connection: its key and a 12-byte little-endian nonce counter that
// advances after every seal or open.
class AeadCipher {
public:
    AeadCipher(AeadKind kind, const std::vector<uint8_t>& subkey) : key(kind, subkey) {}

    void Seal(const uint8_t* in, size_t length, uint8_t* out);
    bool Open(const uint8_t* in, size_t length, uint8_t* out);
    // The nonce of the next seal or open, given away to whoever does that work elsewhere.
    void TakeNonce(uint8_t* out);

private:
    void Advance();

    AeadKey key;
    uint8_t nonce[kNonceSize] = {};
};

}  // namespace ss
