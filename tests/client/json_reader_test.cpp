// The lenient JSON reader: what the parsers rely on, and the "\u" escapes arriving as six
// characters for the ANSI decoding.
#include "client/json_reader.h"

#include <gtest/gtest.h>

#include "client/answer_rules.h"

namespace {

JsonValue Object(const std::string& text) {
    JsonValue value;
    EXPECT_TRUE(ReadJsonObject(text, value)) << text;
    return value;
}

TEST(JsonReaderTest, UnicodeEscapesSurviveAsSixCharacters) {
    struct Case {
        const char* json;
        const char* text;
    } cases[] = {
        {R"({"t":"\u9999\u6e2f"})", R"(\u9999\u6e2f)"},
        {R"({"t":"a\\u0041"})", R"(a\u0041)"},           // an escaped backslash, then plain "u0041"
        {R"({"t":"a\\\u0041"})", R"(a\\u0041)"},         // escaped backslash, then an escape
        {R"({"t":"\"\u0041\""})", R"("\u0041")"},        // quotes around an escape
        {R"({"t":"x\/y\n\t"})", "x/y\n\t"},              // other escapes decode
        {R"({"\u0041":"key"})", nullptr},                // names keep theirs too
    };
    for (const Case& c : cases) {
        const JsonValue value = Object(c.json);
        if (c.text != nullptr)
            EXPECT_EQ(value["t"].AsText(), c.text) << c.json;
        else
            EXPECT_EQ(value[R"(\u0041)"].AsText(), "key");
    }
    // Outside strings nothing changes.
    EXPECT_EQ(KeepUnicodeEscapes(R"( {"a" : [1, "\u0041"]} )"), R"( {"a" : [1, "\\u0041"]} )");
}

TEST(JsonReaderTest, EscapedChineseDecodesIntoTheAnsiCodePage) {
    EXPECT_EQ(DecodeEscapes(Object(R"({"n":"\u9999\u6e2fHK"})")["n"].AsText()), "香港HK");
}

TEST(JsonReaderTest, BytesOutsideAsciiPassThroughUnchanged) {
    const std::string gbk = "香港";  // GBK bytes
    const JsonValue value = Object("{\"n\":\"" + gbk + "\xff\x80\"}");
    EXPECT_EQ(value["n"].AsText(), gbk + "\xff\x80");
}

TEST(JsonReaderTest, AbsentOrMistypedMembersReadEmpty) {
    const JsonValue value = Object(R"({"s":"1","n":7,"b":true,"o":{"x":1},"a":[1,2]})");
    EXPECT_EQ(value["missing"].AsText(), "");
    EXPECT_EQ(value["missing"].AsInt64(), 0);
    EXPECT_EQ(value["n"].AsText(), "");      // a number is no text
    EXPECT_EQ(value["s"].AsInt64(), 0);      // nor a text a number
    EXPECT_EQ(value["b"].AsInt64(), 0);
    EXPECT_TRUE(value["b"].AsBool());
    EXPECT_FALSE(value["n"].AsBool());
    EXPECT_EQ(value["o"]["missing"]["deeper"].AsText(), "");
    EXPECT_EQ(value["s"]["x"].AsInt64(), 0);  // indexing a non-object
    EXPECT_EQ(value["o"].Size(), 0u);
    EXPECT_EQ(value["a"].Size(), 2u);
    EXPECT_EQ(value["a"].At(1).AsInt64(), 2);
    EXPECT_TRUE(value["a"].At(5).IsNull());
    EXPECT_EQ(value["missing"].Size(), 0u);
}

// A 32-bit field holding a number beyond 32 bits is refused, never wrapped: 4294967296
// would read as 0 (a refusal) and 1e30 as -1 (a downgrade).
TEST(JsonReaderTest, NumbersTruncateTowardZeroAndNeverWrap) {
    struct Case {
        const char* json;
        int64_t as64;
        bool fits32;
        int32_t as32;
    } cases[] = {
        {R"({"v":0.9})", 0, true, 0},
        {R"({"v":-0.9})", 0, true, 0},
        {R"({"v":3.7})", 3, true, 3},
        {R"({"v":-2})", -2, true, -2},
        {R"({"v":"5"})", 0, true, 0},
        {R"({"v":2147483647})", 2147483647, true, 2147483647},
        {R"({"v":-2147483648.5})", -2147483648LL, true, INT32_MIN},
        {R"({"v":2147483648})", 2147483648LL, false, 0},
        {R"({"v":4294967296})", 4294967296LL, false, 0},
        {R"({"v":-2147483649})", -2147483649LL, false, 0},
        {R"({"v":10737418240})", 10737418240LL, false, 0},
        {R"({"v":9007199254740993})", 9007199254740993LL, false, 0},  // beyond a double's precision
        {R"({"v":18446744073709551615})", INT64_MAX, false, 0},
        {R"({"v":1e30})", INT64_MAX, false, 0},
        {R"({"v":-1e30})", INT64_MIN, false, 0},
    };
    for (const Case& c : cases) {
        const JsonValue value = Object(c.json);
        EXPECT_EQ(value["v"].AsInt64(), c.as64) << c.json;
        int32_t read = 0;
        EXPECT_EQ(value["v"].GetInt32(read), c.fits32) << c.json;
        EXPECT_EQ(read, c.as32) << c.json;
    }
}

TEST(JsonReaderTest, WhatIsNotAJsonObjectIsRefused) {
    JsonValue value;
    for (const char* text : {"", "{", "{\"a\":1", "[1,2]", "\"text\"", "{\"a\":1}0\r\n\r\n", "<html></html>",
                             "{\"a\":\"\\q\"}"})
        EXPECT_FALSE(ReadJsonObject(text, value)) << text;
    EXPECT_TRUE(ReadJson("[1,2]", value));
    EXPECT_TRUE(value.IsArray());
    EXPECT_TRUE(ReadJsonObject(" \r\n{\"a\":1} \n", value));
}

}  // namespace
