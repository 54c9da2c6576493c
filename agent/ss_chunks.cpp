#include "agent/ss_chunks.h"

#include <cstring>

namespace ss {

ChunkScanner::ChunkScanner(const CipherSpec& cipherSpec, const std::vector<uint8_t>& key)
    : spec(cipherSpec), masterKey(key) {}

bool ChunkScanner::Scan(const uint8_t* data, size_t size, size_t& used, std::vector<PayloadChunk>& chunks,
                        size_t& plainSize) {
    used = 0;
    if (failed) return false;
    if (!lengths) {
        if (size < spec.keySize) return true;
        subkey = SessionSubkey(masterKey, data, spec.keySize);
        lengths = std::make_unique<AeadCipher>(spec.kind, subkey);
        used = spec.keySize;
    }
    while (true) {
        const size_t available = size - used;
        if (payloadLength == 0) {
            if (available < 2 + kTagSize) return true;
            uint8_t length[2];
            if (!lengths->Open(data + used, 2, length)) {
                failed = true;
                return false;
            }
            payloadLength = static_cast<size_t>(length[0] << 8 | length[1]);
            if (payloadLength == 0 || payloadLength > kMaxPayload) {
                failed = true;
                return false;
            }
            lengths->TakeNonce(payloadNonce);
            used += 2 + kTagSize;
        } else {
            if (available < payloadLength + kTagSize) return true;
            PayloadChunk chunk;
            chunk.cipherAt = used;
            chunk.length = payloadLength;
            chunk.plainAt = plainSize;
            std::memcpy(chunk.nonce, payloadNonce, kNonceSize);
            chunks.push_back(chunk);
            plainSize += payloadLength;
            used += payloadLength + kTagSize;
            payloadLength = 0;
        }
    }
}

bool OpenChunks(AeadKey& key, const uint8_t* cipher, const PayloadChunk* chunks, size_t count, uint8_t* plain) {
    for (size_t i = 0; i < count; ++i) {
        const PayloadChunk& chunk = chunks[i];
        if (!key.Open(chunk.nonce, cipher + chunk.cipherAt, chunk.length, plain + chunk.plainAt)) return false;
    }
    return true;
}

}  // namespace ss
