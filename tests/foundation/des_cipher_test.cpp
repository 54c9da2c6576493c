/*
 * Checks the DES text and binary forms together with the hex and padding helpers beneath them.
 * Enciphering pads the input to whole 8-byte blocks and chains them, and the text form writes the
 * result as hex; deciphering goes the other way. The two forms differ at the edges: the text form
 * stops at a zero byte and tolerates missing padding, while the binary form keeps zeros and
 * refuses such input.
 */
#include "foundation/des_cipher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/hex.h"
#include "foundation/pkcs5.h"

namespace {

// The vector file writes an empty field as "-", because reading with >> skips white space and
// could not see an empty one.
std::string FromHexField(const std::string& field) {
    if (field == "-") return std::string();
    std::vector<unsigned char> bytes = HexToBytes(field);
    return std::string(bytes.begin(), bytes.end());
}

// Texts of 0 to 1100 bytes enciphered by an independent DES under the built-in key.
TEST(DesCipher, MatchesIndependentDes) {
    std::ifstream file(DES_VECTORS_FILE);
    ASSERT_TRUE(file.is_open()) << DES_VECTORS_FILE;
    std::string line;
    int lines = 0;
    while (std::getline(file, line)) {
        ++lines;
        std::istringstream fields(line);
        std::string textField, cipherField;
        fields >> textField >> cipherField;
        const std::string text = FromHexField(textField);
        const std::string expected = cipherField == "-" ? std::string() : cipherField;
        SCOPED_TRACE("line " + std::to_string(lines) + ", length " + std::to_string(text.size()));
        ASSERT_EQ(DesEncryptToHex(text), expected);
        std::string plain = "untouched";
        // Empty text enciphers to empty hex, but empty hex is refused when deciphering, so this
        // one length does not round trip.
        if (text.empty()) {
            EXPECT_FALSE(DesDecryptFromHex(expected, plain));
            EXPECT_EQ(plain, "untouched");
        } else {
            ASSERT_TRUE(DesDecryptFromHex(expected, plain));
            EXPECT_EQ(plain, text);
        }
    }
    // Without this an empty vector file would pass with nothing compared.
    EXPECT_GT(lines, 0);
}

TEST(DesCipher, BlockCountFollowsPadding) {
    EXPECT_EQ(DesEncryptToHex("a"), "7c99d92d185819cb");
    // Eight bytes gain a whole block of eights, chained to the first.
    EXPECT_EQ(DesEncryptToHex("abcdefgh"), "3e696bf679200630ad99bd969abf7fc6");
    // 1023 bytes take one byte of padding: 1024 bytes, 2048 digits. The 4000 below are already
    // whole blocks and gain 8 more: 4008 bytes, 8016 digits.
    EXPECT_EQ(DesEncryptToHex(std::string(1023, 'x')).size(), 2048u);
    EXPECT_EQ(DesEncryptToHex(std::string(4000, 'x')).size(), 8016u);
}

TEST(DesCipher, TextEndsAtFirstZeroByte) {
    // The explicit length keeps the embedded zero in the string; without it the literal would
    // already end at "ab" and the test would prove nothing.
    EXPECT_EQ(DesEncryptToHex(std::string("ab\0cd", 5)), DesEncryptToHex("ab"));
    EXPECT_EQ(DesEncryptToHex(std::string("\0cd", 3)), "");
}

TEST(DesCipher, LongTextsRoundTrip) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + i % 26);
    std::string plain;
    ASSERT_TRUE(DesDecryptFromHex(DesEncryptToHex(text), plain));
    EXPECT_EQ(plain, text);
}

TEST(DesCipher, DecipherRejectsPartialBlocks) {
    // Two blocks, 32 digits. The cuts below leave 7 whole bytes from 15 digits, 6 from 12 and none
    // from a single digit, so none holds a full block.
    const std::string cipher = DesEncryptToHex("abcdefgh");
    for (const std::string& hex : {std::string(), cipher.substr(0, 15), cipher.substr(0, 12),
                                   std::string("1")}) {
        SCOPED_TRACE("'" + hex + "'");
        std::string plain = "untouched";
        EXPECT_FALSE(DesDecryptFromHex(hex, plain));
        EXPECT_EQ(plain, "untouched");
    }
}

TEST(DesCipher, DecipherReadsUpperCaseAndIgnoresOddDigit) {
    std::string hex = DesEncryptToHex("hello world");
    std::string upper;
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF.
    for (char c : hex) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string plain;
    ASSERT_TRUE(DesDecryptFromHex(upper, plain));
    EXPECT_EQ(plain, "hello world");
    // The 33rd digit has no partner and is dropped, which leaves the same two whole blocks.
    ASSERT_TRUE(DesDecryptFromHex(hex + "f", plain));
    EXPECT_EQ(plain, "hello world");
}

TEST(DesCipher, OnlyValidPaddingIsRemoved) {
    // The first block alone deciphers to the text without any padding: left as it is.
    std::string plain;
    ASSERT_TRUE(DesDecryptFromHex(DesEncryptToHex("abcdefgh").substr(0, 16), plain));
    EXPECT_EQ(plain, "abcdefgh");
    // A text ending in bytes that look like padding keeps them.
    const std::string tricky = std::string("abcdef") + "\x02\x02";
    // The text is exactly 8 bytes, so a block of eights is added after it. Only that block is
    // removed, and the two 0x02 bytes stay because padding is stripped once.
    ASSERT_TRUE(DesDecryptFromHex(DesEncryptToHex(tricky), plain));
    EXPECT_EQ(plain, tricky);
    // Here 4 bytes are followed by four bytes of 0x04, so the 0x02 before them belongs to the
    // text.
    const std::string lastTwo = std::string("abc") + "\x02";
    ASSERT_TRUE(DesDecryptFromHex(DesEncryptToHex(lastTwo), plain));
    EXPECT_EQ(plain, lastTwo);
}

TEST(DesCipher, BinaryCbcRoundTripAndFailures) {
    // Zeros at the start, middle and end show that the binary form goes by the length given. The
    // 10 bytes gain 6 of padding, hence the 16 below.
    const std::vector<unsigned char> data = {0, 1, 2, 0, 255, 8, 8, 8, 8, 0};
    std::vector<unsigned char> cipher, plain;
    ASSERT_TRUE(DesEncryptCbc(data.data(), data.size(), cipher));
    EXPECT_EQ(cipher.size(), 16u);
    ASSERT_TRUE(DesDecryptCbc(cipher.data(), cipher.size(), plain));
    EXPECT_EQ(plain, data);

    // Same bytes as the hex form.
    ASSERT_TRUE(DesEncryptCbc(reinterpret_cast<const unsigned char*>("abcdefgh"), 8, cipher));
    EXPECT_EQ(BytesToHex(cipher.data(), cipher.size()), DesEncryptToHex("abcdefgh"));

    std::vector<unsigned char> untouched = {42};
    EXPECT_FALSE(DesEncryptCbc(nullptr, 4, untouched));
    EXPECT_FALSE(DesEncryptCbc(data.data(), 0, untouched));
    EXPECT_FALSE(DesDecryptCbc(cipher.data(), 0, untouched));
    EXPECT_FALSE(DesDecryptCbc(cipher.data(), 7, untouched));
    // One block of "abcdefgh": no valid padding.
    EXPECT_FALSE(DesDecryptCbc(cipher.data(), 8, untouched));
    // One check covers all five refused calls, as none of them may write to the output.
    EXPECT_EQ(untouched, std::vector<unsigned char>{42});
}

// Each pair is read up to its first character that is no hex digit: "5z" gives 5 and "z5" gives 0.
// A last digit without a partner is dropped, so "abc" gives one byte.
TEST(Hex, PairsAreReadLikeStrtol) {
    const struct {
        const char* hex;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"00ff7A", {0x00, 0xff, 0x7a}},
        {"5z", {0x05}},
        {"z5", {0x00}},
        {"abc", {0xab}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(HexToBytes(c.hex), c.bytes);
    }
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(BytesToHex(bytes, 4), "000fa0ff");
}

TEST(Pkcs5, PaddingAddedAndStripped) {
    const unsigned char seven[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(AddPkcs5Padding(seven, 7), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 1}));
    // No data still yields a full block of eights, so padded output is never empty.
    EXPECT_EQ(AddPkcs5Padding(seven, 0), std::vector<unsigned char>(8, 8));

    const struct {
        std::vector<unsigned char> in;
        bool valid;
        std::vector<unsigned char> out;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 1}, true, {1, 2, 3, 4, 5, 6, 7}},
        {std::vector<unsigned char>(8, 8), true, {}},
        {{1, 2, 3, 4, 5, 3, 3, 3}, true, {1, 2, 3, 4, 5}},
        {{1, 2, 3, 4, 5, 6, 2, 3}, false, {1, 2, 3, 4, 5, 6, 2, 3}},   // count disagrees
        {{1, 2, 3, 4, 5, 6, 7, 9}, false, {1, 2, 3, 4, 5, 6, 7, 9}},   // more than a block
        {{1, 2, 3, 4, 5, 6, 7, 0}, false, {1, 2, 3, 4, 5, 6, 7, 0}},
        {{1, 1, 1}, false, {1, 1, 1}},                                 // not whole blocks
        {{}, false, {}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = c.in;
        // When the padding is invalid the call returns false and leaves the bytes alone, which is
        // why those cases list the same bytes twice.
        EXPECT_EQ(StripPkcs5Padding(bytes), c.valid);
        EXPECT_EQ(bytes, c.out);
    }
}

}  // namespace
