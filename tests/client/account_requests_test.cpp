// The account check's branches, the password change and the account recovery against the
// development service, with a fake connection layer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/client/service_test_fixture.h"

namespace {

constexpr int64_t kServiceTraffic = 10LL * 1024 * 1024 * 1024;

class AccountCheckTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        UseServiceBase();
        SignIn();
        store.SetAvailableTraffic(5);  // so that a change shows
    }

    // Runs one check with these switches and returns the messages it posted.
    std::vector<UINT> Check(const std::string& switches, UINT last = WM_TRAFFIC_UPDATED) {
        devservice::ResetSwitches();  // the session stays
        if (!switches.empty()) {
            EXPECT_TRUE(devservice::Set(switches));
        }
        window.Clear();
        EXPECT_TRUE(manager->CheckUser());
        EXPECT_TRUE(window.WaitFor(last)) << switches;
        window.PumpFor(150);
        return window.Ids();
    }
};

TEST_F(AccountCheckTest, UsableAccountsUpdateTrafficOnly) {
    for (const char* status : {"", "status.checkuser=5"}) {
        store.SetAvailableTraffic(5);
        EXPECT_EQ(Check(status), (std::vector<UINT>{WM_CHECK_USER_RESULT, WM_TRAFFIC_UPDATED})) << status;
        EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).w, 1u);
        EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).l, 20);
        EXPECT_EQ(store.GetUser().GetAvailable(), kServiceTraffic);
    }
    EXPECT_EQ(connection.disconnects.load(), 0);
}

TEST_F(AccountCheckTest, DowngradeSetsTrafficAndKeepsTheConnection) {
    EXPECT_EQ(Check("status.checkuser=-1"),
              (std::vector<UINT>{WM_CHECK_USER_RESULT, WM_CHECK_USER_DOWNGRADED, WM_TRAFFIC_UPDATED}));
    EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).w, 0u);
    EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).l, 20);
    EXPECT_EQ(store.GetUser().GetAvailable(), kServiceTraffic);
    EXPECT_EQ(connection.disconnects.load(), 0);
}

TEST_F(AccountCheckTest, StoppedServiceDisconnectsAndDisables) {
    EXPECT_EQ(Check("status.checkuser=-2"),
              (std::vector<UINT>{WM_CHECK_USER_RESULT, WM_CHECK_USER_STOPPED, WM_TRAFFIC_UPDATED}));
    EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).w, 0u);
    EXPECT_EQ(connection.disconnects.load(), 1);
    EXPECT_EQ(store.GetUser().GetEnabled(), 0);
    EXPECT_EQ(store.GetUser().GetAvailable(), kServiceTraffic);
}

TEST_F(AccountCheckTest, RefusalDisconnectsAndKeepsTraffic) {
    EXPECT_EQ(Check("status.checkuser=0"),
              (std::vector<UINT>{WM_CHECK_USER_RESULT, WM_CHECK_USER_REFUSED, WM_TRAFFIC_UPDATED}));
    EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).w, 0u);
    EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).l, 20);
    EXPECT_EQ(connection.disconnects.load(), 1);
    EXPECT_EQ(store.GetUser().GetEnabled(), 0);
    EXPECT_EQ(store.GetUser().GetAvailable(), 5);
}

TEST_F(AccountCheckTest, EmptyObjectReadsAsRefusal) {
    EXPECT_EQ(Check("body.checkuser=" + devservice::UrlEncode("{}")),
              (std::vector<UINT>{WM_CHECK_USER_RESULT, WM_CHECK_USER_REFUSED, WM_TRAFFIC_UPDATED}));
    EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).l, 0);
    EXPECT_EQ(connection.disconnects.load(), 1);
}

TEST_F(AccountCheckTest, GateAndUnreadableAnswers) {
    // Passes the gate but is no JSON, or holds a number beyond 32 bits where 32 bits are
    // read (it would wrap to a refusal or a downgrade): the check reports itself unusable
    // and nothing else.
    for (const char* malformed : {"mode.checkuser=malformed", "status.checkuser=4294967296", "status.checkuser=1e30",
                                  "status.checkuser=-2147483649", "checkinterval=4294967316"}) {
        EXPECT_EQ(Check(malformed, WM_CHECK_USER_RESULT), (std::vector<UINT>{WM_CHECK_USER_RESULT})) << malformed;
        EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).w, 0u);
        EXPECT_EQ(window.First(WM_CHECK_USER_RESULT).l, 0);
        EXPECT_EQ(store.GetUser().GetAvailable(), 5);
        EXPECT_NE(store.GetUser().GetEnabled(), 0);
    }

    // Neither begins with "{" nor ends with "}": nothing at all.
    devservice::ResetSwitches();
    ASSERT_TRUE(devservice::Set("mode.checkuser=html"));
    window.Clear();
    const int since = devservice::NextSeq();
    ASSERT_TRUE(manager->CheckUser());
    ASSERT_EQ(devservice::WaitForLog("checkuser", 1, since).size(), 1u);
    window.PumpFor(400);
    EXPECT_TRUE(window.Ids().empty());
    EXPECT_EQ(connection.disconnects.load(), 0);
}

TEST_F(AccountCheckTest, FailedCheckPostsCheckFailed) {
    EXPECT_EQ(Check("mode.checkuser=drop", WM_CHECK_FAILED), (std::vector<UINT>{WM_CHECK_FAILED}));
    // No window shows a text of the check: none travels with it.
    EXPECT_EQ(window.First(WM_CHECK_FAILED).l, 0);
}

using AccountRequestTest = ServiceTest;

TEST_F(AccountRequestTest, RequestsNeedingASignInStartNothingBefore) {
    UseServiceBase();
    EXPECT_FALSE(manager->ChangePassword("a", "b"));
    EXPECT_FALSE(manager->CheckUser());
    EXPECT_FALSE(manager->GetBuyRecords());
    EXPECT_FALSE(manager->BuyService("1"));
    EXPECT_FALSE(manager->NotifyConnect("127.0.0.1"));
    EXPECT_FALSE(manager->RefreshLogin());
    EXPECT_FALSE(manager->ReportUrlRecord("h", XUrlRecord()));
}

TEST_F(AccountRequestTest, PasswordChangeOutcomes) {
    UseServiceBase();
    SignIn();

    // Refused: the service's text, the old password kept.
    manager->ChangePassword("wrong", "new5678");
    ASSERT_TRUE(window.WaitFor(WM_CHANGE_PASSWORD_RESULT));
    EXPECT_EQ(window.First(WM_CHANGE_PASSWORD_RESULT).w, 0u);
    EXPECT_EQ(window.First(WM_CHANGE_PASSWORD_RESULT).result.GetMessage(), "原密碼錯誤");
    EXPECT_EQ(store.GetUser().GetPassword(), "vexa1234");

    // An answer that is no JSON is reported, not left hanging.
    ASSERT_TRUE(devservice::Set("mode.editpwd=html"));
    window.Clear();
    manager->ChangePassword("vexa1234", "new5678");
    ASSERT_TRUE(window.WaitFor(WM_CHANGE_PASSWORD_RESULT));
    EXPECT_EQ(window.First(WM_CHANGE_PASSWORD_RESULT).w, 0u);
    ErrorInfo error = window.First(WM_CHANGE_PASSWORD_RESULT).result;
    EXPECT_EQ(error.GetMessage(), "解析失敗，請聯系客服");
    EXPECT_EQ(error.GetKind(), 1);
    EXPECT_EQ(error.GetCode(), 0);
    EXPECT_EQ(store.GetUser().GetPassword(), "vexa1234");

    // A failed request.
    devservice::Reset();
    ASSERT_TRUE(devservice::Set("mode.editpwd=drop"));
    window.Clear();
    manager->ChangePassword("vexa1234", "new5678");
    ASSERT_TRUE(window.WaitFor(WM_CHANGE_PASSWORD_RESULT));
    EXPECT_EQ(window.First(WM_CHANGE_PASSWORD_RESULT).w, 0u);
    EXPECT_EQ(window.First(WM_CHANGE_PASSWORD_RESULT).result.GetMessage(), "網絡超時");

    // Accepted: stored and remembered.
    devservice::Reset();
    SignIn();
    manager->ChangePassword("vexa1234", "new5678");
    ASSERT_TRUE(window.WaitFor(WM_CHANGE_PASSWORD_RESULT));
    EXPECT_EQ(window.First(WM_CHANGE_PASSWORD_RESULT).w, 1u);
    error = window.First(WM_CHANGE_PASSWORD_RESULT).result;
    EXPECT_EQ(error.GetMessage(), "修改成功");
    EXPECT_EQ(error.GetCode(), 1);
    EXPECT_TRUE(error.IsSuccess());
    EXPECT_EQ(store.GetUser().GetPassword(), "new5678");
    EXPECT_EQ(client_state::RegistryValue("password"), "new5678");
}

TEST_F(AccountRequestTest, RecoveryNeedsAStoredAccount) {
    UseServiceBase();
    // Register a device so the service knows its keychain; then forget the account.
    manager->RegisterDevice("DEVICE-7");
    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
    ASSERT_EQ(window.First(WM_LOGIN_RESULT).w, 1u);
    const std::string deviceAccount = store.GetUser().GetUserName();
    const std::string devicePassword = store.GetUser().GetPassword();

    // The stored account is some other one: recovery brings back the device's.
    User other = store.GetUser();
    other.SetUserName("someone");
    other.SetPassword("else");
    store.SetUser(other);
    window.Clear();
    manager->ForgetPassword("DEVICE-7");
    ASSERT_TRUE(window.WaitFor(WM_FORGET_PASSWORD_RESULT));
    EXPECT_EQ(window.Ids(), (std::vector<UINT>{WM_USER_UPDATED, WM_FORGET_PASSWORD_RESULT}));
    EXPECT_EQ(window.First(WM_FORGET_PASSWORD_RESULT).w, 1u);
    EXPECT_EQ(store.GetUser().GetUserName(), deviceAccount);
    EXPECT_EQ(store.GetUser().GetPassword(), devicePassword);

    // Unknown device: the service's text.
    window.Clear();
    manager->ForgetPassword("NO-SUCH-DEVICE");
    ASSERT_TRUE(window.WaitFor(WM_FORGET_PASSWORD_RESULT));
    EXPECT_EQ(window.First(WM_FORGET_PASSWORD_RESULT).w, 0u);
    EXPECT_EQ(window.First(WM_FORGET_PASSWORD_RESULT).result.GetMessage(), "此設備沒有註冊過賬號");
    EXPECT_EQ(window.First(WM_FORGET_PASSWORD_RESULT).result.GetKind(), 4);

    // The account is changed in place: traffic counted meanwhile by another thread (the
    // store's own writer, like the account check) is never written back older.
    {
        std::atomic<bool> counting{true};
        std::atomic<int> overwritten{0};
        std::thread counter([&] {
            for (int64_t next = 1; counting; ++next) {
                store.SetAvailableTraffic(next);
                Sleep(1);
                if (store.GetUser().GetAvailable() != next) ++overwritten;
            }
        });
        for (int i = 0; i < 5; ++i) {
            window.Clear();
            manager->ForgetPassword("DEVICE-7");
            ASSERT_TRUE(window.WaitFor(WM_FORGET_PASSWORD_RESULT));
            EXPECT_EQ(window.First(WM_FORGET_PASSWORD_RESULT).w, 1u);
        }
        counting = false;
        counter.join();
        EXPECT_EQ(overwritten.load(), 0);
        EXPECT_EQ(store.GetUser().GetUserName(), deviceAccount);
    }

    // A stored account without a password: the answer is not taken.
    store.SetUserPassword("");
    window.Clear();
    manager->ForgetPassword("DEVICE-7");
    ASSERT_TRUE(window.WaitFor(WM_FORGET_PASSWORD_RESULT));
    EXPECT_EQ(window.Ids(), (std::vector<UINT>{WM_FORGET_PASSWORD_RESULT}));
    EXPECT_EQ(window.First(WM_FORGET_PASSWORD_RESULT).result.GetMessage(), "找回密碼失敗");

    // A failed request shows the task's own text.
    ASSERT_TRUE(devservice::Set("mode.forgetpass=drop"));
    window.Clear();
    manager->ForgetPassword("DEVICE-7");
    ASSERT_TRUE(window.WaitFor(WM_FORGET_PASSWORD_RESULT));
    EXPECT_EQ(window.First(WM_FORGET_PASSWORD_RESULT).result.GetMessage(), "網絡錯誤");
}

}  // namespace
