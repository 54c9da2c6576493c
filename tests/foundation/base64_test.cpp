/*
 * Checks the Base64 encoder and decoder in three ways: against fixed pairs, against each other
 * over all 256 byte values, and on malformed text. The decoder writes to a vector passed in, so
 * two tests fill that vector first to see whether it is replaced or left alone.
 */
#include "foundation/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Bytes(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(Base64, EncodesWithPadding) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\xbf", 3), "+/+/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(Bytes(c.in)), c.out);
        // Each started group of three bytes gives four characters: "foob" has 4 bytes, (4 + 2) / 3
        // = 2 groups, so 8 characters.
        EXPECT_EQ(Base64Encode(Bytes(c.in)).size(), 4 * ((c.in.size() + 2) / 3));
        // The leftover byte must vanish: success replaces the contents, even for empty text.
        std::vector<unsigned char> decoded = {1};
        ASSERT_TRUE(Base64Decode(c.out, decoded)) << c.out;
        EXPECT_EQ(decoded, Bytes(c.in));
    }
}

TEST(Base64, AllByteValuesRoundTrip) {
    std::vector<unsigned char> all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<unsigned char>(i));
    std::vector<unsigned char> decoded;
    ASSERT_TRUE(Base64Decode(Base64Encode(all.data(), all.size()), decoded));
    EXPECT_EQ(decoded, all);
}

TEST(Base64, RejectsMalformedText) {
    for (const char* text : {"Zg=", "Zg", "Z", "Zm9v!A==", "Zm=v", "Z===", "====", "Zg==Zg==",
                             "Zm9v\n", "Zm 9", "Zg=A"}) {
        // A refused text must leave the caller's bytes as they were.
        std::vector<unsigned char> bytes = {7};
        EXPECT_FALSE(Base64Decode(text, bytes)) << text;
        EXPECT_EQ(bytes, std::vector<unsigned char>{7}) << text;
    }
}

}  // namespace
