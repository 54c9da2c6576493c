#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "agent/ss_aead.h"
#include "agent/ss_chunks.h"

// The Shadowsocks AEAD stream: the salt, then chunks of a sealed 2-byte length and a
// sealed payload of at most 0x3FFF bytes.
namespace ss {

class StreamSealer {
public:
    // `salt` has the cipher's key size; it is sent ahead of the first chunk.
    StreamSealer(const CipherSpec& spec, const std::vector<uint8_t>& masterKey, const std::vector<uint8_t>& salt);

    // Appends the sealed form of `length` bytes (and the salt, the first time) to `out`.
    void Seal(const uint8_t* data, size_t length, std::vector<uint8_t>& out);

private:
    std::vector<uint8_t> salt;
    bool saltSent = false;
    AeadCipher cipher;
};

class StreamOpener {
public:
    StreamOpener(const CipherSpec& spec, const std::vector<uint8_t>& masterKey);

    // Feeds received bytes and appends the opened payload to `out`. False once a tag does
    // not verify or a length exceeds 0x3FFF: the stream is then dead for good.
    bool Open(const uint8_t* data, size_t length, std::vector<uint8_t>& out);

    // The framing state and the bytes not yet taken, for a reader that carries on with the
    // stream in place of this one.
    ChunkScanner& Scanner() { return scanner; }
    std::vector<uint8_t>& Pending() { return pending; }

private:
    ChunkScanner scanner;
    std::unique_ptr<AeadKey> key;  // once the first payload is in
    std::vector<uint8_t> pending;
    std::vector<PayloadChunk> chunks;
    bool failed = false;
};

}  // namespace ss
