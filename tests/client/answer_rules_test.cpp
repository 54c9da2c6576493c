// The rules every answer passes before it is read, and the request URLs as the tasks
// build them.
#include "client/answer_rules.h"

#include <gtest/gtest.h>

#include "client/account_tasks.h"
#include "client/catalogue_tasks.h"
#include "client/connection_tasks.h"
#include "client/secret_query.h"
#include "foundation/des_cipher.h"

namespace {

TEST(AnswerRulesTest, TrailerCutTakesOnlyAFinalChunkTrailer) {
    // The cut removes exactly the five characters of a closing zero-length chunk. In the case with
    // the value 10, the number's own zero must therefore survive, and an answer that is nothing
    // but the trailer becomes empty.
    struct Case {
        std::string answer;
        std::string expected;
    } cases[] = {
        {"{\"a\":1}0\r\n\r\n", "{\"a\":1}"},
        {"{\"a\":1}0\r\n\r\nX", "{\"a\":1}0\r\n\r\nX"},  // one character more: kept
        {"{\"a\":1}0\r\nX", "{\"a\":1}0\r\nX"},          // "0\r\n" and one more: kept
        {"{\"a\":10}0\r\n\r\n", "{\"a\":10}"},
        {"0\r\n\r\n", ""},
        {"{\"a\":1}", "{\"a\":1}"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CutTrailer(c.answer), c.expected);
}

// A cheap test on the first and last character, not a JSON check: a lone opening brace passes.
// Blanks are not trimmed, so a valid object with a blank on both sides is turned away, as is an
// array.
TEST(AnswerRulesTest, GateWantsABraceAtEitherEnd) {
    EXPECT_TRUE(PassesAnswerGate("{\"a\":1}"));
    EXPECT_TRUE(PassesAnswerGate("{"));
    EXPECT_TRUE(PassesAnswerGate("x}"));
    EXPECT_FALSE(PassesAnswerGate(" {\"a\":1} "));
    EXPECT_FALSE(PassesAnswerGate("[{}]"));
    EXPECT_FALSE(PassesAnswerGate(""));
}

TEST(AnswerRulesTest, EncipheredFieldsThatDoNotDecipherComeOutEmpty) {
    EXPECT_EQ(DecryptResponseValue(DesEncryptToHex("127.0.0.1")), "127.0.0.1");
    // Empty, or not a whole number of 8-byte blocks.
    for (const char* bad : {"", "abc", "0123456789abcde", "0123456789ab"}) EXPECT_EQ(DecryptResponseValue(bad), "") << bad;
    // 2048 hex digits are 1024 bytes, or 128 whole blocks, so the block check alone would let this
    // value through.
    EXPECT_EQ(DecryptResponseValue(std::string(2048, '0')), "");  // beyond the field limit
}

TEST(RequestUrlTest, EncipheredQueriesAreBuiltPieceByPiece) {
    // The time is passed in instead of read from the clock, so the whole query can be compared as
    // text.
    const std::string once = "2024-05-06T07:08:09Z";
    // The order of the fields is part of what is checked, and it differs between tasks: once comes
    // last but one here and first for the device registration.
    EXPECT_EQ(AccountLoginTask("u", "p", "1.15").PlainQuery(once),
              "userid=u&pwd=p&version=1.15&once=2024-05-06T07:08:09Z&encode=1");
    EXPECT_EQ(DeviceRegisterTask("k", "1.15").PlainQuery(once),
              "once=2024-05-06T07:08:09Z&keychain=k&platform=2&encode=1");
    EXPECT_EQ(ChangePasswordTask("u", "o", "n").PlainQuery(once),
              "userid=u&once=2024-05-06T07:08:09Z&oldpwd=o&newpwd=n&encode=1");
    EXPECT_EQ(CheckUserTask("u", "s").PlainQuery(once),
              "userid=u&once=2024-05-06T07:08:09Z&usersession=s&encode=1");
    EXPECT_EQ(ForgetPasswordTask("k").PlainQuery(once), "once=2024-05-06T07:08:09Z&keychain=k&encode=1");

    EXPECT_EQ(BuildSecretUrl("http://h/", "login/enclogin.php?secret=", "userid=u"),
              "http://h/login/enclogin.php?secret=" + DesEncryptToHex("userid=u"));
    // A query of 1024 characters is too long to encipher; the result is an empty URL, not a cut
    // one.
    EXPECT_EQ(BuildSecretUrl("http://h/", "x?secret=", std::string(1024, 'a')), "");
}

TEST(RequestUrlTest, PlainRequestsKeepTheirSlashesAsListed) {
    GetServiceListTask services;
    services.baseUrl = "http://h/";
    // The base ends in a slash and this path begins with one, so the double slash is expected.
    // Other paths below have no leading slash; joining them all in one uniform way would break one
    // group or the other.
    EXPECT_EQ(services.BuildUrl(), "http://h//service.php");

    BuyServiceTask buy("u", "2");
    buy.baseUrl = "http://h/";
    EXPECT_EQ(buy.BuildUrl(), "http://h/pay/alipay_pc/alipay.php?userid=u&srvid=2");

    GetBuyRecordTask records("u");
    records.baseUrl = "http://h/";
    EXPECT_EQ(records.BuildUrl(), "http://h//pay/alipay_usa/payhistory.php?userid=u");

    // The third argument leaves no trace in the URL.
    NotifyConnectTask connect("u", "1.2.3.4", 1);
    connect.baseUrl = "http://h/";
    EXPECT_EQ(connect.BuildUrl(), "http://h//ssmode/startssmodevpn.php?userid=u&nasip=1.2.3.4");

    // The id comes from a callable, not a plain value; here it always answers 77.
    NotifyDisconnectTask disconnect([] { return std::string("77"); });
    disconnect.baseUrl = "http://h/";
    EXPECT_EQ(disconnect.BuildUrl(), "http://h//ssmode/sttopssmodevpn.php?radacctid=77");

    // The address service is asked even with no address configured.
    GetUrlTask address("", "1.15");
    // With an empty address the URL is only the appended parameters. It is still not empty, unlike
    // the results for incomplete input further down.
    EXPECT_EQ(address.BuildUrl(), "&appid=vexa_win10_store&version=1.15");
}

TEST(RequestUrlTest, TrafficReportCarriesWhole64BitCountersAndNeedsOne) {
    // 5000000000 does not fit in 32 bits and would come out as 705032704 if cut. The zero counter
    // is still sent, since one counter above zero is enough.
    UpdateTrafficTask report([] { return std::string("9"); }, 0, 5000000000LL);
    report.baseUrl = "http://h/";
    EXPECT_EQ(report.BuildUrl(), "http://h/ssmode/uploadvpndata.php?radacctid=9&senddata=0&receivedata=5000000000");

    // With both counters at zero there is nothing to report, and the URL stays empty.
    UpdateTrafficTask nothing([] { return std::string("9"); }, 0, 0);
    nothing.baseUrl = "http://h/";
    EXPECT_EQ(nothing.BuildUrl(), "");
}

// An empty URL is how a task says that it lacks something it needs. The first case sets no base
// address; the next two have a base but lack the password or the keychain.
TEST(RequestUrlTest, IncompleteInputsBuildNoUrl) {
    AccountLoginTask noBase("u", "p", "1.15");
    EXPECT_EQ(noBase.BuildUrl(), "");
    AccountLoginTask noPassword("u", "", "1.15");
    noPassword.baseUrl = "http://h/";
    EXPECT_EQ(noPassword.BuildUrl(), "");
    DeviceRegisterTask noKeychain("", "1.15");
    noKeychain.baseUrl = "http://h/";
    EXPECT_EQ(noKeychain.BuildUrl(), "");
    GetNoticeTask noVersion("");
    EXPECT_EQ(noVersion.BuildUrl(), "");
}

}  // namespace
