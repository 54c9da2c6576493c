#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "link/link_packs.h"

namespace {

using Kind = link::Report::Kind;

link::Report Status(const std::string& status) {
    link::Report report;
    report.kind = Kind::Status;
    report.status = status;
    return report;
}

link::Report Traffic(int64_t sent, int64_t received) {
    link::Report report;
    report.kind = Kind::Traffic;
    report.sent = sent;
    report.received = received;
    return report;
}

link::Report Records(std::vector<link::UrlRecord> records) {
    link::Report report;
    report.kind = Kind::UrlRecords;
    report.records = std::move(records);
    return report;
}

// What one side builds, the other side reads back.
TEST(LinkRoundTrip, ClientPacksReachTheAgent) {
    const struct {
        std::string payload;
        link::ControlPack::Type type;
        const char* content;
    } cases[] = {
        {link::BuildStopPack(), link::ControlPack::Type::Stop, "1"},
        {link::BuildServerPack("QUJD+/=="), link::ControlPack::Type::Server, "QUJD+/=="},
        {link::BuildPacModePack(true), link::ControlPack::Type::Mode, "1"},
        {link::BuildPacModePack(false), link::ControlPack::Type::Mode, "0"},
    };
    for (const auto& c : cases) {
        link::ControlPack pack;
        ASSERT_TRUE(link::ParseControlPack(c.payload, pack)) << c.payload;
        EXPECT_EQ(pack.type, c.type) << c.payload;
        EXPECT_EQ(pack.content, c.content) << c.payload;
    }
}

TEST(LinkRoundTrip, AgentReportsReachTheClient) {
    const std::vector<link::UrlRecord> visited = {{"GET", "a.test", "http://a.test/x", "HTTP/1.1", "curl/7"},
                                                  {"CONNECT", "b.test:443", "b.test:443", "HTTP/1.0", ""}};
    const struct {
        std::string payload;
        std::vector<link::Report> reports;
    } cases[] = {
        {link::BuildStatusReport("running", true), {Status("running")}},
        {link::BuildStatusReport("stopping", false), {Status("stopping")}},
        {link::BuildTrafficReport(12, 3456789012345), {Traffic(12, 3456789012345)}},
        {link::BuildTrafficReport(-5, 0), {Traffic(-5, 0)}},
        {link::BuildUrlRecordPack(visited), {Records(visited)}},
        {link::BuildUrlRecordPack({}), {Records({})}},
    };
    for (const auto& c : cases) EXPECT_EQ(link::ReadReports(c.payload), c.reports) << c.payload;

    std::string token;
    ASSERT_TRUE(link::ParseHelloReport(link::BuildHelloReport("0123abcd"), token));
    EXPECT_EQ(token, "0123abcd");
    EXPECT_FALSE(link::ParseHelloReport(link::BuildStatusReport("running", true), token));
}

TEST(LinkPacks, ClientPayloadsAreTheFixedTexts) {
    EXPECT_EQ(link::BuildStopPack(), R"({"Flag":"xvorpipepack","Packtype":"0","Packcontent":"1"})");
    EXPECT_EQ(link::BuildStopPack().size(), 56u);
    EXPECT_EQ(link::BuildPacModePack(false), R"({"Flag":"xvorpipepack","Packtype":"2","Packcontent":"0"})");
    EXPECT_EQ(link::BuildServerPack("QUJD"), R"({"Flag":"xvorpipepack","Packtype":"1","Packcontent":"QUJD"})");
}

TEST(LinkPacks, AgentRefusesWhatIsNoPack) {
    link::ControlPack pack;
    ASSERT_TRUE(link::ParseControlPack(R"({"Packtype":"9"})", pack));
    EXPECT_EQ(pack.type, link::ControlPack::Type::Other);
    for (const char* bad : {"", "not json", "[1]", R"({"Packtype":1})", R"({"Flag":"xvorpipepack"})", "{\"Packtype\":\"0\""})
        EXPECT_FALSE(link::ParseControlPack(bad, pack)) << bad;
}

// The client finds reports by exact texts: `"Type":"status`, `"Type":"traffic` and pieces
// that begin with `{"Packtype":"`.
TEST(LinkPacks, ReportsCarryTheExactTextsTheClientLooksFor) {
    EXPECT_EQ(link::BuildStatusReport("running", true), R"({"Type":"status","Status":"running","PacMode":"1"})");
    EXPECT_EQ(link::BuildTrafficReport(12, 3456789012345),
              R"({"Type":"traffic","SendTraffic":12,"RecvTraffic":3456789012345})");
    EXPECT_EQ(link::BuildUrlRecordPack({}).rfind(R"({"Packtype":"1","Records":[)", 0), 0u);
}

TEST(LinkPacks, RecordTextsStayValidJsonWhateverTheRequestHeld) {
    const std::string nasty = std::string("a\"b\\c\x01\x7f") + "\xD6\xD0\xCE\xC4" + "\xFF";
    const std::string pack = link::BuildUrlRecordPack({{"GET", "h", nasty, "HTTP/1.1", nasty}});
    const auto doc = nlohmann::json::parse(pack, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << pack;
    EXPECT_EQ(doc["Records"][0]["Url"], "a\"b\\c\x01\x7f%D6%D0%CE%C4%FF");
    const std::vector<link::Report> read = link::ReadReports(pack);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].records[0].agent, "a\"b\\c\x01\x7f%D6%D0%CE%C4%FF");
}

TEST(LinkReports, ClientReadsByTheReportRules) {
    const struct {
        std::string payload;
        std::vector<link::Report> reports;
    } cases[] = {
        // Two packs back to back: the status and an empty record list.
        {R"({"Packtype":"0","Status":"running","PacMode":"1"}{"Packtype":"1","Records":[]})",
         {Status("running"), Records({})}},
        // With a comma between them the first piece no longer ends with "}".
        {R"({"Packtype":"0","Status":"running"},{"Packtype":"0","Status":"stopping"})", {Status("stopping")}},
        // A blank after the colon: neither a traffic report nor a pack.
        {R"({"Type": "traffic","SendTraffic":5,"RecvTraffic":5})", {}},
        // A longer type: ignored, and not searched for packs.
        {R"({"Type":"trafficx","SendTraffic":5,"X":{"Packtype":"0","Status":"running"}})", {}},
        {R"({"Type":"statusx","Status":"running"})", {}},
        // Fractions truncate toward zero; a count beyond 64 bits is held at the edge.
        {R"({"Type":"traffic","SendTraffic":1.9,"RecvTraffic":-5})", {Traffic(1, -5)}},
        {R"({"Type":"traffic","SendTraffic":1e300,"RecvTraffic":18446744073709551615})",
         {Traffic(INT64_MAX, INT64_MAX)}},
        // A record that is no object has empty texts; a zero byte ends the text.
        {std::string(R"({"Packtype":"1","Records":[{"Method":"GET","Host":"a.test"},7]})") + '\0' +
             R"({"Packtype":"0","Status":"x"})",
         {Records({{"GET", "a.test", "", "", ""}, {}})}},
        // A piece that is not JSON drops the rest of the payload.
        {R"({"Packtype":"0","Status"::}{"Packtype":"0","Status":"late"})", {}},
        {R"({"Packtype":"7"}{"Packtype":"0","Status":"after"})", {Status("after")}},
        {"not json at all", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(link::ReadReports(c.payload), c.reports) << c.payload;
}

}  // namespace
