#include "foundation/ucs_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tests run with the ANSI code page 936 (GBK): "\xd6\xd0\xce\xc4" is 中文.
TEST(UcsDecode, DecodesEscapesIntoAnsiCodePage) {
    ASSERT_EQ(GetACP(), 936u);
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\u4e2d\\u6587abc", "\xd6\xd0\xce\xc4" "abc"},
        {"\\u4E2D", "\xd6\xd0"},
        {"plain text", "plain text"},
        {"", ""},
        {"abc\\u", "abc"},                    // a trailing escape without digits vanishes
        {"x0x4e2dy", "x\xd6\xd0y"},           // a plain "0x" reads as an escape
        {"\\u41zzzz", "Azz"},                 // a short escape still takes six characters
        {"\\u0000abc", "abc"},                // zero appends nothing
        {"a\\u0041\\u0042", "aAB"},
        {"\\u0e01", "?"},                     // no GBK form: the default character
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_TRUE(UcsDecode::Decode(c.in, out));
        EXPECT_EQ(out, c.out) << c.in;
    }
}

}  // namespace
