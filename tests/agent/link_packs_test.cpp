/*
 * Pins down the JSON exchanged with the client in both directions. ParseControlPack is checked for
 * the type and content it draws from incoming packs, and the Build functions for the text they
 * send back. Reports are compared as whole strings because key order and spacing matter to the
 * client, while records are mostly parsed again and checked by value.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "agent/link_packs.h"

namespace {

TEST(LinkPacks, ReadsTheThreePacksTheClientSends) {
    link::ControlPack pack;
    ASSERT_TRUE(link::ParseControlPack(R"({"Flag":"xvorpipepack","Packtype":"0","Packcontent":"1"})", pack));
    EXPECT_EQ(pack.type, link::ControlPack::Type::Stop);
    ASSERT_TRUE(link::ParseControlPack(R"({"Flag":"xvorpipepack","Packtype":"1","Packcontent":"QUJD+/=="})", pack));
    EXPECT_EQ(pack.type, link::ControlPack::Type::Server);
    EXPECT_EQ(pack.content, "QUJD+/==");
    ASSERT_TRUE(link::ParseControlPack(R"({"Flag":"xvorpipepack","Packtype":"2","Packcontent":"0"})", pack));
    EXPECT_EQ(pack.type, link::ControlPack::Type::Mode);
    EXPECT_EQ(pack.content, "0");
    // Flag and Packcontent may be absent and an unknown Packtype is still accepted, as Other.
    // Packtype itself must be present and a string: the number 1 is refused below.
    ASSERT_TRUE(link::ParseControlPack(R"({"Packtype":"9"})", pack));
    EXPECT_EQ(pack.type, link::ControlPack::Type::Other);
    for (const char* bad : {"", "not json", "[1]", R"({"Packtype":1})", R"({"Flag":"xvorpipepack"})", "{\"Packtype\":\"0\""})
        EXPECT_FALSE(link::ParseControlPack(bad, pack)) << bad;
}

// The client finds reports by exact texts: `"Type":"status`, `"Type":"traffic` and pieces
// that begin with `{"Packtype":"`.
TEST(LinkPacks, ReportsCarryTheExactTextsTheClientLooksFor) {
    EXPECT_EQ(link::BuildStatusReport("running", true), R"({"Type":"status","Status":"running","PacMode":"1"})");
    EXPECT_EQ(link::BuildStatusReport("stopping", false), R"({"Type":"status","Status":"stopping","PacMode":"0"})");
    // The counters are bare numbers, unlike the quoted PacMode, and this one does not fit in 32
    // bits.
    EXPECT_EQ(link::BuildTrafficReport(12, 3456789012345),
              R"({"Type":"traffic","SendTraffic":12,"RecvTraffic":3456789012345})");
    const std::string pack = link::BuildUrlRecordPack({{"GET", "a.test", "http://a.test/x", "HTTP/1.1", "curl/7"},
                                                       {"POST", "b.test:81", "http://b.test:81/", "HTTP/1.0", ""}});
    // Finding the text at position 0 proves the order of the keys, which the parsed document below
    // cannot show.
    EXPECT_EQ(pack.rfind(R"({"Packtype":"1","Records":[{"Method":"GET")", 0), 0u);
    const auto doc = nlohmann::json::parse(pack);
    ASSERT_EQ(doc["Records"].size(), 2u);
    EXPECT_EQ(doc["Records"][1]["Host"], "b.test:81");
    EXPECT_EQ(doc["Records"][0]["Protocal"], "HTTP/1.1");
    EXPECT_EQ(doc["Records"][0]["Agent"], "curl/7");
}

TEST(LinkPacks, RecordTextsStayValidJsonWhateverTheRequestHeld) {
    const std::string nasty = std::string("a\"b\\c\x01\x7f") + "\xD6\xD0\xCE\xC4" + "\xFF";
    const std::string pack = link::BuildUrlRecordPack({{"GET", "h", nasty, "HTTP/1.1", nasty}});
    const auto doc = nlohmann::json::parse(pack, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << pack;
    // The quote, backslash and control bytes come back unchanged through JSON escaping. Bytes from
    // 0x80 up become percent escapes, D6 as %D6, since raw ones here are not valid UTF-8 and would
    // spoil the whole pack.
    EXPECT_EQ(doc["Records"][0]["Url"], "a\"b\\c\x01\x7f%D6%D0%CE%C4%FF");
}

}  // namespace
