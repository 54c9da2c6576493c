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

// One direction of a connection: its subkey and a 12-byte little-endian nonce counter
// that advances after every seal or open.
class AeadCipher {
public:
    AeadCipher(AeadKind kind, const std::vector<uint8_t>& subkey);
    ~AeadCipher();
    AeadCipher(const AeadCipher&) = delete;
    AeadCipher& operator=(const AeadCipher&) = delete;

    // `out` receives length cipher bytes followed by the tag.
    void Seal(const uint8_t* in, size_t length, uint8_t* out);
    // `in` holds length cipher bytes followed by the tag. False when the tag does not verify.
    bool Open(const uint8_t* in, size_t length, uint8_t* out);

private:
    struct Context;
    void Advance();

    AeadKind kind;
    std::unique_ptr<Context> context;
    uint8_t nonce[kNonceSize] = {};
};

}  // namespace ss
