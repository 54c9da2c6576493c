/*
 * Checks the Shadowsocks stream encryption against fixed outside vectors and against itself.
 * FindCipher supplies the key size for a cipher name, MasterKey derives a key of that size from
 * the password, StreamSealer writes a salt followed by sealed chunks, and StreamOpener turns those
 * back into data. Sealer and opener carry state from call to call, so each serves one stream and
 * must see its bytes in order. The salt is handed to the sealer, which makes its output
 * repeatable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/ss_stream.h"

namespace {

// Reads two digits per byte; an odd digit at the end is dropped.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Predictable on purpose, so that output can be compared with stored bytes. Real streams need a
// fresh salt each, because the salt and the master key together determine the session key, and the
// nonces start over with each stream.
std::vector<uint8_t> CountingSalt(size_t size) {
    std::vector<uint8_t> salt(size);
    for (size_t i = 0; i < size; ++i) salt[i] = static_cast<uint8_t>(i);
    return salt;
}

// Vectors from an independent implementation (pycryptodome): password "test-pass", the
// salt 00 01 02 ..., one chunk holding "hello, agent".
struct Vector {
    const char* cipher;
    const char* masterKey;
    // Salt, sealed two-byte length with its tag, sealed text with its tag. With a 32-byte salt and
    // the 12-byte text that is 32 + 2 + 16 + 12 + 16 = 78 bytes.
    const char* stream;
};

const Vector kVectors[] = {
    {"chacha20-ietf-poly1305", "380e5dc89564f30713ad54bf06aacea83c9628ba7c67ab0e9ac498be42c79195",
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f00761eee566740329bc14556c06664af8ad8204ae0d8"
     "0a94dc6a8d5f0b4324cdb85f527bd62a6fac4bb0252cb8a4"},
    {"aes-256-gcm", "380e5dc89564f30713ad54bf06aacea83c9628ba7c67ab0e9ac498be42c79195",
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2b0f775526900d71d19f3f2f45072e891d4739b78134"
     "6944f1250073cfa094f1701a0f6cf0bfca33bec94e5cca30"},
    {"aes-128-gcm", "380e5dc89564f30713ad54bf06aacea8",
     "000102030405060708090a0b0c0d0e0fe28515c0a9d2b6b0243a15b63df0a67b8a5b425f3de1d615f91218937b896907eef85c2f6d3b"
     "5189909dad81df61"},
};

class StreamVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(StreamVectors, SealsAndOpensLikeTheIndependentImplementation) {
    const Vector& vector = GetParam();
    ss::CipherSpec spec;
    ASSERT_TRUE(ss::FindCipher(vector.cipher, spec));
    const std::vector<uint8_t> key = ss::MasterKey("test-pass", spec.keySize);
    EXPECT_EQ(key, FromHex(vector.masterKey));

    const std::string text = "hello, agent";
    // The salt is as long as the key for these ciphers, hence keySize for both.
    ss::StreamSealer sealer(spec, key, CountingSalt(spec.keySize));
    std::vector<uint8_t> sealed;
    sealer.Seal(reinterpret_cast<const uint8_t*>(text.data()), text.size(), sealed);
    EXPECT_EQ(sealed, FromHex(vector.stream));

    // Opening works whatever pieces the bytes arrive in: here one byte at a time.
    ss::StreamOpener opener(spec, key);
    // Open appends, so the text gathers here across the one-byte calls. Most of those calls add
    // nothing, since a chunk comes out only once its tag has arrived.
    std::vector<uint8_t> opened;
    for (uint8_t byte : FromHex(vector.stream)) ASSERT_TRUE(opener.Open(&byte, 1, opened));
    EXPECT_EQ(std::string(opened.begin(), opened.end()), text);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, StreamVectors, ::testing::ValuesIn(kVectors),
                         [](const ::testing::TestParamInfo<Vector>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so aes-256-gcm becomes aes_256_gcm.
                             std::string name = info.param.cipher;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(Stream, LongDataIsCutIntoChunksOfAtMost0x3FFFAndRoundTrips) {
    ss::CipherSpec spec;
    ASSERT_TRUE(ss::FindCipher("aes-128-gcm", spec));
    const auto key = ss::MasterKey("pw", spec.keySize);
    // 32771 bytes, which makes two full chunks and a third of 5 bytes.
    std::vector<uint8_t> data(0x3FFF * 2 + 5);
    // The pattern repeats every 256 bytes, which does not divide 0x3FFF, so chunks swapped or lost
    // would show.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    ss::StreamSealer sealer(spec, key, CountingSalt(spec.keySize));
    std::vector<uint8_t> sealed;
    sealer.Seal(data.data(), data.size(), sealed);
    // Per chunk: a two-byte length, the tag over that length and the tag over the data.
    const size_t overhead = 2 + 2 * ss::kTagSize;
    EXPECT_EQ(sealed.size(), spec.keySize + data.size() + 3 * overhead);
    // A second seal continues the nonce sequence and sends no second salt.
    std::vector<uint8_t> more;
    sealer.Seal(data.data(), 10, more);
    // Just 10 bytes and one chunk's overhead; a second salt would add 16 more.
    EXPECT_EQ(more.size(), 10 + overhead);
    sealed.insert(sealed.end(), more.begin(), more.end());

    ss::StreamOpener opener(spec, key);
    std::vector<uint8_t> opened;
    ASSERT_TRUE(opener.Open(sealed.data(), sealed.size(), opened));
    ASSERT_EQ(opened.size(), data.size() + 10);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), opened.begin()));
}

TEST(Stream, ATamperedByteOrAWrongPasswordFailsForGood) {
    ss::CipherSpec spec;
    ASSERT_TRUE(ss::FindCipher("chacha20-ietf-poly1305", spec));
    const auto key = ss::MasterKey("pw", spec.keySize);
    ss::StreamSealer sealer(spec, key, CountingSalt(spec.keySize));
    std::vector<uint8_t> sealed;
    const uint8_t data[100] = {1, 2, 3};
    sealer.Seal(data, sizeof data, sealed);

    // With a 32-byte salt, 33 is the second byte of the sealed length and 52 the third byte of the
    // sealed data, which starts at 32 + 2 + 16 = 50. The last position is in the final tag.
    // Together they cover both sealed parts.
    for (size_t position : {spec.keySize + 1, spec.keySize + 20, sealed.size() - 1}) {
        std::vector<uint8_t> broken = sealed;
        broken[position] ^= 0x01;
        ss::StreamOpener opener(spec, key);
        std::vector<uint8_t> opened;
        EXPECT_FALSE(opener.Open(broken.data(), broken.size(), opened)) << position;
        // Nothing is handed out from a chunk whose tag does not match, even when its length was
        // accepted.
        EXPECT_TRUE(opened.empty());
        // A fresh opener would take this single byte as the start of a salt and wait for more, so
        // the refusal can only come from the earlier failure.
        EXPECT_FALSE(opener.Open(sealed.data(), 1, opened)) << "stays failed";
    }
    ss::StreamOpener wrong(spec, ss::MasterKey("other", spec.keySize));
    std::vector<uint8_t> opened;
    EXPECT_FALSE(wrong.Open(sealed.data(), sealed.size(), opened));
}

// Names must match exactly, letter case included, and a failed lookup returns false instead of
// falling back to some cipher.
TEST(Stream, CipherNamesOutsideTheThreeAreUnknown) {
    ss::CipherSpec spec;
    EXPECT_TRUE(ss::FindCipher("aes-256-gcm", spec));
    EXPECT_EQ(spec.keySize, 32u);
    EXPECT_TRUE(ss::FindCipher("aes-128-gcm", spec));
    EXPECT_EQ(spec.keySize, 16u);
    for (const char* name : {"", "rc4-md5", "AES-256-GCM", "aes-192-gcm", "xchacha20-ietf-poly1305"})
        EXPECT_FALSE(ss::FindCipher(name, spec)) << name;
}

}  // namespace
