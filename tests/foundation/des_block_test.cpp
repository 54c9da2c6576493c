/*
 * Checks the single-block DES core, without chaining or padding. Hex texts are turned into bytes,
 * a key schedule is built from the 8 key bytes, and blocks are run through it in either direction.
 * Results are compared as lower-case hex, so the expected texts must be lower case too.
 */
#include "foundation/des_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hex.h"

namespace {

// Each field is 16 hex digits, which is one 8-byte block or key.
struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published single-block DES answers (FIPS 81 and NBS validation sets).
constexpr KnownAnswer kKnownAnswers[] = {
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
    {"0101010101010101", "95f8a5e5dd31d900", "8000000000000000"},
    {"0000000000000000", "0000000000000000", "8ca64de9c1b123a7"},
    {"ffffffffffffffff", "ffffffffffffffff", "7359b2163e4edc58"},
    {"3000000000000000", "1000000000000001", "958e6e627a05557b"},
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
};

TEST(DesBlock, KnownAnswersBothWays) {
    for (const KnownAnswer& v : kKnownAnswers) {
        SCOPED_TRACE(std::string(v.key) + " " + v.plain);
        std::vector<unsigned char> key = HexToBytes(v.key);
        std::vector<unsigned char> plain = HexToBytes(v.plain);
        // One schedule serves both directions; only the last argument of DesCryptBlock tells
        // enciphering (true) from deciphering (false).
        des_detail::DesRoundKeys keys;
        des_detail::DesKeySchedule(key.data(), keys);
        unsigned char out[8];
        des_detail::DesCryptBlock(plain.data(), out, keys, true);
        EXPECT_EQ(BytesToHex(out, 8), v.cipher);
        std::vector<unsigned char> cipher = HexToBytes(v.cipher);
        des_detail::DesCryptBlock(cipher.data(), out, keys, false);
        EXPECT_EQ(BytesToHex(out, 8), v.plain);
    }
}

TEST(DesBlock, KeyParityBitsAreIgnored) {
    // Each key byte differs from the first key's only in its lowest (parity) bit.
    const std::vector<unsigned char> a = HexToBytes("133457799bbcdff1");
    // For example 0x13 becomes 0x12 and 0x34 becomes 0x35, so all eight bytes differ while the 56
    // bits that DES uses stay equal.
    const std::vector<unsigned char> b = HexToBytes("123556789abddef0");
    des_detail::DesRoundKeys ka, kb;
    des_detail::DesKeySchedule(a.data(), ka);
    des_detail::DesKeySchedule(b.data(), kb);
    const unsigned char plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char outA[8], outB[8];
    des_detail::DesCryptBlock(plain, outA, ka, true);
    des_detail::DesCryptBlock(plain, outB, kb, true);
    EXPECT_EQ(BytesToHex(outA, 8), BytesToHex(outB, 8));
}

}  // namespace
