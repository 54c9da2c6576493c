#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "agent/ss_aead.h"

// Reading the chunk framing of a received Shadowsocks stream apart from opening the payloads:
// the lengths must be opened in order, but each payload, once its place and nonce are known,
// can be opened by any thread.
namespace ss {

constexpr size_t kMaxPayload = 0x3FFF;

// One sealed payload: where its cipher bytes lie, where its plain bytes go, and its nonce.
struct PayloadChunk {
    size_t cipherAt = 0;
    size_t length = 0;  // plain bytes; the tag follows the cipher bytes
    size_t plainAt = 0;
    uint8_t nonce[kNonceSize] = {};
};

class ChunkScanner {
public:
    ChunkScanner(const CipherSpec& spec, const std::vector<uint8_t>& masterKey);

    // Reads the salt and every whole payload in data[0, size) that follows the bytes taken
    // before. Appends the payloads found (their plain bytes placed from `plainSize` on, which
    // grows) and sets `used` to the bytes taken; the rest must be offered again with what
    // follows. False once a length fails authentication or exceeds 0x3FFF: the stream is
    // then dead for good.
    bool Scan(const uint8_t* data, size_t size, size_t& used, std::vector<PayloadChunk>& chunks, size_t& plainSize);

    // This session's subkey, once the salt is in (empty before).
    const std::vector<uint8_t>& Subkey() const { return subkey; }
    AeadKind Kind() const { return spec.kind; }

private:
    CipherSpec spec;
    std::vector<uint8_t> masterKey;
    std::vector<uint8_t> subkey;
    std::unique_ptr<AeadCipher> lengths;  // once the salt is in
    size_t payloadLength = 0;             // of the chunk whose length was taken; 0 while reading a length
    uint8_t payloadNonce[kNonceSize] = {};
    bool failed = false;
};

// Opens `count` payloads of `cipher` into `plain`; false when a tag does not verify.
bool OpenChunks(AeadKey& key, const uint8_t* cipher, const PayloadChunk* chunks, size_t count, uint8_t* plain);

}  // namespace ss
