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

StreamOpener::StreamOpener(const CipherSpec& spec, const std::vector<uint8_t>& masterKey)
    : scanner(spec, masterKey) {}

bool StreamOpener::Open(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
    if (failed) return false;
    // Bytes left from before go first; otherwise the new bytes are read where they are.
    const bool carried = !pending.empty();
    if (carried) {
        pending.insert(pending.end(), data, data + length);
        data = pending.data();
        length = pending.size();
    }
    chunks.clear();
    const size_t start = out.size();
    size_t end = start;
    size_t used = 0;
    if (!scanner.Scan(data, length, used, chunks, end)) {
        failed = true;
        return false;
    }
    if (!chunks.empty()) {
        if (!key) key = std::make_unique<AeadKey>(scanner.Kind(), scanner.Subkey());
        out.resize(end);
        if (!OpenChunks(*key, data, chunks.data(), chunks.size(), out.data())) {
            out.resize(start);
            failed = true;
            return false;
        }
    }
    if (carried) pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    else pending.assign(data + used, data + length);
    return true;
}

}  // namespace ss
