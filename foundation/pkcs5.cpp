/*
 * Pads data to whole 8-byte blocks and checks and removes that padding, both by one rule.
 */
#include "foundation/pkcs5.h"

namespace {
constexpr size_t kBlockSize = 8;
}  // namespace

std::vector<unsigned char> AddPkcs5Padding(const unsigned char* bytes, size_t length) {
    // 13 bytes get 3 more; 16 bytes get a full block of 8, so the last byte is a count in every
    // case.
    const size_t pad = kBlockSize - length % kBlockSize;
    std::vector<unsigned char> padded(bytes, bytes + length);
    padded.insert(padded.end(), pad, static_cast<unsigned char>(pad));
    return padded;
}

size_t Pkcs5PaddingLength(const unsigned char* bytes, size_t length) {
    if (length == 0 || length % kBlockSize != 0) return 0;
    const size_t pad = bytes[length - 1];
    if (pad < 1 || pad > kBlockSize) return 0;
    for (size_t i = length - pad; i < length; ++i) {
        if (bytes[i] != pad) return 0;
    }
    return pad;
}

bool StripPkcs5Padding(std::vector<unsigned char>& bytes) {
    const size_t pad = Pkcs5PaddingLength(bytes.data(), bytes.size());
    // Valid padding is at least 1 long, so 0 can only mean invalid.
    if (pad == 0) return false;
    bytes.resize(bytes.size() - pad);
    return true;
}
