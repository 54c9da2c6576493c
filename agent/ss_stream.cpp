#include "agent/ss_stream.h"

#include <cstring>

namespace ss {

StreamSealer::StreamSealer(const CipherSpec& spec, const std::vector<uint8_t>& masterKey,
                           const std::vector<uint8_t>& saltBytes)
    : salt(saltBytes), cipher(spec.kind, SessionSubkey(masterKey, saltBytes.data(), saltBytes.size())) {}

void StreamSealer::Seal(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
    const size_t chunks = (length + kMaxPayload - 1) / kMaxPayload;
    size_t at = out.size();
    out.resize(at + (saltSent ? 0 : salt.size()) + length + chunks * (2 + 2 * kTagSize));
    if (!saltSent) {
        std::memcpy(out.data() + at, salt.data(), salt.size());
        at += salt.size();
        saltSent = true;
    }
    while (length > 0) {
        const size_t piece = length < kMaxPayload ? length : kMaxPayload;
        const uint8_t size[2] = {static_cast<uint8_t>(piece >> 8), static_cast<uint8_t>(piece & 0xFF)};
        cipher.Seal(size, 2, out.data() + at);
        at += 2 + kTagSize;
        cipher.Seal(data, piece, out.data() + at);
        at += piece + kTagSize;
        data += piece;
        length -= piece;
    }
}

StreamOpener::StreamOpener(const CipherSpec& cipherSpec, const std::vector<uint8_t>& key)
    : spec(cipherSpec), masterKey(key) {}

bool StreamOpener::Open(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
    if (failed) return false;
    pending.insert(pending.end(), data, data + length);
    size_t at = 0;
    if (!cipher) {
        if (pending.size() < spec.keySize) return true;
        cipher = std::make_unique<AeadCipher>(spec.kind, SessionSubkey(masterKey, pending.data(), spec.keySize));
        at = spec.keySize;
    }
    while (true) {
        const size_t available = pending.size() - at;
        if (payloadLength == 0) {
            if (available < 2 + kTagSize) break;
            uint8_t size[2];
            if (!cipher->Open(pending.data() + at, 2, size)) {
                failed = true;
                return false;
            }
            payloadLength = static_cast<size_t>(size[0] << 8 | size[1]) & 0xFFFF;
            if (payloadLength == 0 || payloadLength > kMaxPayload) {
                failed = true;
                return false;
            }
            at += 2 + kTagSize;
        } else {
            if (available < payloadLength + kTagSize) break;
            const size_t end = out.size();
            out.resize(end + payloadLength);
            if (!cipher->Open(pending.data() + at, payloadLength, out.data() + end)) {
                out.resize(end);
                failed = true;
                return false;
            }
            at += payloadLength + kTagSize;
            payloadLength = 0;
        }
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

}  // namespace ss
