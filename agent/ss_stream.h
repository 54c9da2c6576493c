#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "agent/ss_aead.h"

// The Shadowsocks AEAD stream: the salt, then chunks of a sealed 2-byte length and a
// sealed payload of at most 0x3FFF bytes.
namespace ss {

constexpr size_t kMaxPayload = 0x3FFF;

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

private:
    CipherSpec spec;
    std::vector<uint8_t> masterKey;
    std::unique_ptr<AeadCipher> cipher;  // once the salt is in
    std::vector<uint8_t> pending;
    size_t payloadLength = 0;  // of the chunk whose length was read; 0 while reading a length
    bool failed = false;
};

}  // namespace ss
