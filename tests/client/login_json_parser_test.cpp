// The sign-in answer parser on answers written here (the account it reads is persisted
// to the registry by the record's setters, hence a program of its own state).
#include "client/login_json_parser.h"

#include <gtest/gtest.h>

#include <ctime>

#include "foundation/des_cipher.h"
#include "foundation/reg_cache.h"

namespace {

// Gives the enciphered hexadecimal form in which the account fields and most server fields travel.
// Hexadecimal digits need no escaping, so the result can be pasted straight into a JSON string.
std::string Enc(const std::string& text) { return DesEncryptToHex(text); }

std::string Nas(const std::string& id, const std::string& host) {
    return R"({"id":")" + id + R"(","shortname":"S)" + id + R"(","nasname":")" + Enc(host) + R"(","ports":")" +
           Enc("18388") + R"(","secret":")" + Enc("chacha20-ietf-poly1305") + R"(","starospassword":")" + Enc("pw") +
           R"(","local_port":")" + Enc("10801") + R"(","ssrProtocol":"origin","ssrObfs":"plain","ssrObfsParam":"p"})";
}

std::string Group(const std::string& id, const std::string& nas, const std::string& check = "1") {
    return R"({"vip":"0","groupid":")" + id + R"(","image":"http://127.0.0.1:18000/images/g.png","groupname":"\u9999\u6e2f","ssr":"0","ischeckconn":")" +
           check + R"(","nas":[)" + nas + "]}";
}

// The least "info" an accepted answer carries: the account name and password, enciphered.
std::string Account(const std::string& more = "") {
    // `more` lands inside the info object, right after the password, so it must be empty or begin
    // with a comma.
    return R"("info":{"userid":")" + Enc("8000001") + R"(","password":")" + Enc("800001") + "\"" + more + "}";
}

struct Parsed {
    bool ok = false;
    User user;
    std::vector<ServerGroupA> groups;
    ErrorInfo error;
};

Parsed Parse(const std::string& answer) {
    Parsed p;
    // A kind other than 0 is put in first. A test that then reads 0 knows the parser set it, on
    // success as well as on failure.
    p.error.SetKind(3);
    p.ok = LoginJsonParser::Parse(answer, &p.user, p.groups, &p.error);
    return p;
}

class LoginJsonParserTest : public ::testing::Test {
protected:
    // Parsing an accepted answer writes the account to the registry, so it is removed here and the
    // next test does not start with it.
    void TearDown() override {
        RegCache registry;
        registry.DeleteValue("username");
        registry.DeleteValue("password");
    }
};

TEST_F(LoginJsonParserTest, AcceptedAnswerFillsUserAndGroups) {
    const std::string answer = R"({"status":1,"errorcode":"","info":{"userid":")" + Enc("vexatest") +
                               R"(","password":")" + Enc("vexa1234") +
                               R"(","srvname":"\u5e74\u4ed8","srvid":"2","enableuser":3.7,"startime":"2024-01-01 00:00:00","expiration":"2035-12-31 23:59:59","limitexpiration":"1","downlimit":"0","availabletraffic":10737418240,"sessionid":"abc","dns":"127.0.0.1","version_evaluation":2,"isvip":"1"},"servergroup":[)" +
                               Group("1", Nas("101", "127.0.0.1")) + "]}";
    Parsed p = Parse(answer);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.error.GetKind(), 0);
    EXPECT_EQ(p.user.GetUserName(), "vexatest");
    EXPECT_EQ(p.user.GetPassword(), "vexa1234");
    EXPECT_EQ(p.user.GetPlanName(), "年付");
    EXPECT_EQ(p.user.GetPlanId(), "2");
    // The answer says 3.7: the fraction is cut off, not rounded to 4.
    EXPECT_EQ(p.user.GetEnabled(), 3);
    // This is 10 * 1024 * 1024 * 1024, beyond 32 bits, so the number has to stay 64 bits wide all
    // the way from the answer to the getter.
    EXPECT_EQ(p.user.GetAvailable(), 10737418240LL);
    EXPECT_EQ(p.user.GetSessionId(), "abc");
    EXPECT_EQ(p.user.GetVersionEvaluation(), 2);
    EXPECT_EQ(p.user.GetVip(), 1);
    ASSERT_EQ(p.groups.size(), 1u);
    const ServerGroupA& group = p.groups[0];
    EXPECT_TRUE(group.IsValid());
    EXPECT_EQ(group.GetGroupName(), "香港");
    // The group holds a single server, so whichever index is drawn the result is 101.
    const SServer& server = group.GetServerRef();
    EXPECT_TRUE(server.IsValid());
    EXPECT_EQ(server.GetId(), "101");
    EXPECT_EQ(server.GetHost(), "127.0.0.1");
    EXPECT_EQ(server.GetPorts(), "18388");
    EXPECT_EQ(server.GetSecret(), "chacha20-ietf-poly1305");
    EXPECT_EQ(server.GetLocalPort(), "10801");
    // The enciphered host is kept as received, next to the deciphered one that GetHost returns.
    EXPECT_EQ(server.GetRawNasName(), Enc("127.0.0.1"));
    // The answer gives this flag on the group as "ischeckconn"; the parser hands it down to the
    // server.
    EXPECT_EQ(server.GetCheckConn(), "1");
    EXPECT_EQ(server.GetSsrObfsParam(), "p");
    // Persisted at once by the setters.
    RegCache registry;
    std::string name;
    registry.GetValue("username", name);
    EXPECT_EQ(name, "vexatest");
}

TEST_F(LoginJsonParserTest, StatusDecidesRefusal) {
    // Acceptance needs a status that is a number and not 0 once its fraction is cut: 1, 2 and -1
    // pass, while 0.9 becomes 0 and is refused. The text "1" and a missing status are refused too,
    // even with a readable account beside them.
    struct Case {
        std::string answer;
        bool accepted;
    } cases[] = {
        {R"({"status":1,)" + Account() + "}", true},
        {R"({"status":2,)" + Account() + "}", true},
        {R"({"status":-1,)" + Account() + "}", true},
        {R"({"status":0.9,"errorcode":"\u62d2\u7d55"})", false},
        {R"({"status":"1","errorcode":"\u62d2\u7d55",)" + Account() + "}", false},
        {R"({"errorcode":"\u62d2\u7d55"})", false},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.answer);
        EXPECT_EQ(p.ok, c.accepted) << c.answer;
        EXPECT_EQ(p.error.GetKind(), 0) << c.answer;
        if (!c.accepted) {
            EXPECT_EQ(p.error.GetMessage(), "拒絕") << c.answer;
            EXPECT_FALSE(p.error.IsSuccess());
        }
    }
}

// An accepted answer must carry the account it signs in: without one that deciphers, the
// answer is malformed, and the remembered account is not overwritten with empty texts.
TEST_F(LoginJsonParserTest, AcceptedAnswersWithoutAReadableAccountAreMalformedAndKeepTheRememberedOne) {
    const std::string name = R"("userid":")" + Enc("8000001") + "\"";
    const std::string password = R"("password":")" + Enc("800001") + "\"";
    // Each answer has status 1, so only the account can make it fail: info missing, not an object
    // or empty, one field absent, or one field unreadable. "zz" is not hexadecimal, and the
    // 15-digit password cannot form whole bytes. The last name is properly enciphered but empty,
    // which counts as no account.
    const std::string cases[] = {
        R"({"status":1})",
        R"({"status":1,"servergroup":[]})",
        R"({"status":1,"info":"8000001"})",
        R"({"status":1,"info":{}})",
        R"({"status":1,"info":{)" + name + "}}",
        R"({"status":1,"info":{)" + password + "}}",
        R"({"status":1,"info":{"userid":"zz",)" + password + "}}",
        R"({"status":1,"info":{)" + name + R"(,"password":"0123456789abcde"}})",
        R"({"status":1,"info":{"userid":")" + Enc("") + "\"," + password + "}}",
    };
    for (const std::string& answer : cases) {
        // Stored anew for each answer, so a value overwritten by one case cannot affect the next.
        RegCache registry;
        registry.SetValue("username", "someone");
        registry.SetValue("password", "secret");
        Parsed p = Parse(answer);
        EXPECT_FALSE(p.ok) << answer;
        EXPECT_EQ(p.error.GetMessage(), "解析失敗，請聯系客服") << answer;
        EXPECT_EQ(p.error.GetKind(), 0) << answer;
        std::string kept;
        EXPECT_TRUE(registry.GetValue("username", kept));
        EXPECT_EQ(kept, "someone") << answer;
        EXPECT_TRUE(registry.GetValue("password", kept));
        EXPECT_EQ(kept, "secret") << answer;
    }
}

TEST_F(LoginJsonParserTest, UnreadableAnswersSaySo) {
    // The array fails although its element would be accepted, because the answer itself must be an
    // object. The last text is a complete object followed by more characters: the parser does not
    // stop at the closing brace and ignore the rest.
    for (const char* answer : {"", "{", "[{\"status\":1}]", "<html>busy</html>", "{\"status\":1}0\r\n\r\n"}) {
        Parsed p = Parse(answer);
        EXPECT_FALSE(p.ok) << answer;
        EXPECT_EQ(p.error.GetMessage(), "解析失敗，請聯系客服") << answer;
        EXPECT_EQ(p.error.GetKind(), 0);
    }
}

TEST_F(LoginJsonParserTest, GroupsWithoutServersAreDroppedAndOrderKept) {
    // Five entries of which two survive: group 2 has an empty server list, group 3 has none at
    // all, and the last entry is a text. Groups 1 and 4 must then be neighbours, in the order of
    // the answer.
    const std::string answer = R"({"status":1,)" + Account() + R"(,"servergroup":[)" +
                               Group("1", Nas("101", "10.0.0.1")) + "," + Group("2", "") + "," + R"({"groupid":"3"})" +
                               "," + Group("4", Nas("401", "10.0.0.4")) + "," + R"("not an object")" + "]}";
    Parsed p = Parse(answer);
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.groups.size(), 2u);
    EXPECT_EQ(p.groups[0].GetGroupId(), "1");
    EXPECT_EQ(p.groups[0].GetServerRef().GetId(), "101");
    EXPECT_EQ(p.groups[1].GetGroupId(), "4");
    EXPECT_EQ(p.groups[1].GetServerRef().GetId(), "401");
}

TEST_F(LoginJsonParserTest, GroupsOfOneSecondDrawTheSameIndex) {
    std::string a, b;
    // Both groups get five servers whose ids differ only in the first letter, a3 against b3.
    // Cutting that letter off leaves the drawn index, which can be compared across groups.
    for (int i = 0; i < 5; ++i) {
        a += (i ? "," : "") + Nas("a" + std::to_string(i), "10.0.1." + std::to_string(i));
        b += (i ? "," : "") + Nas("b" + std::to_string(i), "10.0.2." + std::to_string(i));
    }
    const std::string answer =
        R"({"status":1,)" + Account() + R"(,"servergroup":[)" + Group("1", a) + "," + Group("2", b) + "]}";
    for (int attempt = 0; attempt < 3; ++attempt) {
        const time_t before = time(nullptr);
        Parsed p = Parse(answer);
        // An unchanged second after parsing means that both draws fell within it. Otherwise the
        // answer is parsed again, up to three times in all.
        if (time(nullptr) != before) continue;  // crossed a second: draws may differ
        ASSERT_EQ(p.groups.size(), 2u);
        EXPECT_EQ(p.groups[0].GetServerRef().GetId().substr(1), p.groups[1].GetServerRef().GetId().substr(1));
        return;
    }
}

TEST_F(LoginJsonParserTest, VipOnlyForTheExactTextOne) {
    // `isvip` is pasted as raw JSON, so its quotes matter: "1" in quotes is a text and gives 1,
    // while the bare number 1 and the bare true give 0.
    struct Case {
        const char* isvip;
        int32_t vip;
    } cases[] = {{R"("1")", 1}, {R"("01")", 0}, {R"("true")", 0}, {"1", 0}, {"true", 0}};
    for (const Case& c : cases) {
        Parsed p = Parse(R"({"status":1,)" + Account(std::string(R"(,"isvip":)") + c.isvip) + "}");
        ASSERT_TRUE(p.ok) << c.isvip;
        EXPECT_EQ(p.user.GetVip(), c.vip) << c.isvip;
    }
}

TEST_F(LoginJsonParserTest, ServerFieldsThatDoNotDecipherComeOutEmpty) {
    // "abc" has an odd number of digits and does not decipher. Unlike an unreadable account, an
    // unreadable server field does not fail the answer or drop the server: the field is merely
    // empty, and the raw name still holds "abc".
    const std::string answer = R"({"status":1,)" + Account() +
                               R"(,"servergroup":[{"groupid":"1","nas":[{"id":"1","nasname":"abc","ports":""}]}]})";
    Parsed p = Parse(answer);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.user.GetUserName(), "8000001");
    ASSERT_EQ(p.groups.size(), 1u);
    EXPECT_EQ(p.groups[0].GetServerRef().GetHost(), "");
    EXPECT_EQ(p.groups[0].GetServerRef().GetRawNasName(), "abc");
    EXPECT_EQ(p.groups[0].GetServerRef().GetPorts(), "");
}

}  // namespace
