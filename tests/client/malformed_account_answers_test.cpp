// Malformed answers to the requests that carry the account (sign-in, re-login,
// registration, recovery), from the development service: each is a failure with its own
// text, and the account stored in the data store, the cache file and the registry stays.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/cache.h"
#include "foundation/des_cipher.h"
#include "tests/client/service_test_fixture.h"

namespace {

// Each test starts signed in, so there is a stored account that a malformed answer could
// overwrite.
class MalformedAccountAnswerTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        UseServiceBase();
        SignIn();  // the account now stored: vexatest / vexa1234
    }

    // Reads through a Cache of its own on the store's database, so the stored entry is checked
    // apart from the User that the store hands out.
    std::string Cached(const char* key) {
        std::string value;
        Cache(store.GetCacheDb()).GetValue(key, value);
        return value;
    }
};

TEST_F(MalformedAccountAnswerTest, FailsWithItsTextAndKeepsTheStoredAccount) {
    const std::string unreadable = "解析失敗，請聯系客服";
    const std::string recoveryFailed = "找回密碼失敗";
    const std::string noInfo = R"({"status":1,"errorcode":""})";
    // Status and errorcode announce success, so only the account fields can cause the failure:
    // "zz" is not hexadecimal and the password has an odd number of digits.
    const std::string undecipherable =
        R"({"status":1,"errorcode":"","info":{"userid":"zz","password":"0123456789abcde","isvip":"1"}})";
    // Here both fields decipher, but the name comes out empty. This separates the check for an
    // empty account from the check for an unreadable one.
    const std::string emptyName = R"({"status":1,"errorcode":"","info":{"userid":")" + DesEncryptToHex("") +
                                  R"(","password":")" + DesEncryptToHex("vexa1234") + R"("}})";
    // `endpoint` selects whose answer is replaced, `start` launches the request and `result` is
    // the message that ends it. Re-login shares the login endpoint with sign-in but ends with its
    // own message. Recovery answers carry userid and pwd at the top level, not inside info.
    struct Case {
        const char* name;
        const char* endpoint;
        std::string body;
        std::function<bool(TaskManager&)> start;
        UINT result;
        std::string text;
    } cases[] = {
        {"sign-in without info", "login", noInfo, [](TaskManager& m) { return m.Login("vexatest", "vexa1234"); },
         WM_LOGIN_RESULT, unreadable},
        {"sign-in, fields that do not decipher", "login", undecipherable,
         [](TaskManager& m) { return m.Login("vexatest", "vexa1234"); }, WM_LOGIN_RESULT, unreadable},
        {"sign-in, empty account name", "login", emptyName,
         [](TaskManager& m) { return m.Login("vexatest", "vexa1234"); }, WM_LOGIN_RESULT, unreadable},
        {"re-login without info", "login", noInfo, [](TaskManager& m) { return m.RefreshLogin(); },
         WM_REFRESH_USER_RESULT, ""},  // the account panel shows no text
        {"registration without info", "register", noInfo, [](TaskManager& m) { return m.RegisterDevice("DEVICE-9"); },
         WM_LOGIN_RESULT, unreadable},
        {"registration, fields that do not decipher", "register", undecipherable,
         [](TaskManager& m) { return m.RegisterDevice("DEVICE-9"); }, WM_LOGIN_RESULT, unreadable},
        {"recovery, fields that do not decipher", "forgetpass", R"({"status":1,"userid":"zz","pwd":"0123456789abcde"})",
         [](TaskManager& m) { return m.ForgetPassword("DEVICE-9"); }, WM_FORGET_PASSWORD_RESULT, recoveryFailed},
        {"recovery without fields", "forgetpass", R"({"status":1})",
         [](TaskManager& m) { return m.ForgetPassword("DEVICE-9"); }, WM_FORGET_PASSWORD_RESULT, recoveryFailed},
        {"recovery, empty password", "forgetpass",
         R"({"status":1,"userid":")" + DesEncryptToHex("vexatest") + R"(","pwd":")" + DesEncryptToHex("") + R"("})",
         [](TaskManager& m) { return m.ForgetPassword("DEVICE-9"); }, WM_FORGET_PASSWORD_RESULT, recoveryFailed},
    };
    // The sign-in happens once, in SetUp, so all cases run against the same stored account and
    // each must leave it intact for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the answer set by the previous case, which may belong to another endpoint.
        devservice::ResetSwitches();
        // The body is encoded because it travels as the value of a name=value switch.
        ASSERT_TRUE(devservice::Set("body." + std::string(c.endpoint) + "=" + devservice::UrlEncode(c.body)));
        // First and Count search everything recorded so far, so the messages of the previous case
        // must go before this one starts.
        window.Clear();
        ASSERT_TRUE(c.start(*manager));
        ASSERT_TRUE(window.WaitFor(c.result));
        // Keeps recording a little after the result, so that a user update posted behind it would
        // still be counted below.
        window.PumpFor(100);
        EXPECT_EQ(window.First(c.result).w, 0u);
        EXPECT_EQ(window.Count(WM_USER_UPDATED), 0u);
        EXPECT_EQ(window.First(c.result).result.GetMessage(), c.text);

        // The account lives in three places, and all are compared: the store's User, the cache
        // file and the registry. A write to just one of them would otherwise go unnoticed.
        const User user = store.GetUser();
        EXPECT_TRUE(user.IsValid());
        EXPECT_EQ(user.GetUserName(), "vexatest");
        EXPECT_EQ(user.GetPassword(), "vexa1234");
        EXPECT_EQ(Cached("username"), "vexatest");
        EXPECT_EQ(Cached("password"), "vexa1234");
        EXPECT_EQ(client_state::RegistryValue("username"), "vexatest");
        EXPECT_EQ(client_state::RegistryValue("password"), "vexa1234");
    }
}

}  // namespace
