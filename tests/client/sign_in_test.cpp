// Sign-in and registration against the development service: the messages the login
// window sees, what is stored before them, and what the service received.
#include <gtest/gtest.h>

#include <atomic>

#include "client/account_handlers.h"
#include "client/request_row.h"
#include "client/task_runners.h"
#include "foundation/task_runner.h"
#include "tests/client/holding_task.h"
#include "tests/client/service_test_fixture.h"

namespace {

using SignInTest = ServiceTest;

TEST_F(SignInTest, PostsUserGroupsAndResultInOrderWithTheDataStoredFirst) {
    UseServiceBase();
    bool storedBeforeFirst = false;
    window.onMessage = [&](const PostedMessage& m) {
        if (m.id != WM_USER_UPDATED) return;
        const User user = store.GetUser();
        const ServerList groups = store.GetServerList();
        storedBeforeFirst = user.IsValid() && user.GetUserName() == "vexatest" && groups.GetGroupCount() == 2;
    };
    ASSERT_TRUE(manager->Login("vexatest", "vexa1234"));
    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
    window.PumpFor(200);
    EXPECT_EQ(window.Ids(),
              (std::vector<UINT>{WM_LOGIN_STARTED, WM_USER_UPDATED, WM_SERVER_GROUPS_UPDATED, WM_LOGIN_RESULT}));
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 1u);
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).l, 0);
    EXPECT_TRUE(storedBeforeFirst);

    const User user = store.GetUser();
    EXPECT_EQ(user.GetPassword(), "vexa1234");
    EXPECT_EQ(user.GetPlanName(), "年付套餐");  // from "\u" escapes, in GBK
    EXPECT_EQ(user.GetAvailable(), 10LL * 1024 * 1024 * 1024);
    EXPECT_FALSE(user.GetSessionId().empty());
    ServerList list = store.GetServerList();
    ASSERT_EQ(list.GetGroupCount(), 2);  // the group without servers is left out
    EXPECT_EQ(list.GetGroupsRef()[0].GetGroupName(), "香港");
    EXPECT_EQ(list.GetGroupsRef()[0].GetServerRef().GetHost(), "127.0.0.1");
    EXPECT_EQ(list.GetGroupsRef()[0].GetServerRef().GetPorts(), "18388");
    EXPECT_EQ(client_state::RegistryValue("username"), "vexatest");
}

TEST_F(SignInTest, EncipheredQueriesReachTheServiceByteForByte) {
    UseServiceBase();
    SignIn();
    const std::string session = store.GetUser().GetSessionId();
    manager->CheckUser();
    ASSERT_TRUE(window.WaitFor(WM_TRAFFIC_UPDATED));
    manager->ChangePassword("vexa1234", "new5678");
    ASSERT_TRUE(window.WaitFor(WM_CHANGE_PASSWORD_RESULT));
    manager->ForgetPassword("KEY-1");
    ASSERT_TRUE(window.WaitFor(WM_FORGET_PASSWORD_RESULT));
    manager->RegisterDevice("KEY-1");
    ASSERT_TRUE(window.WaitForCount(WM_LOGIN_RESULT, 1));

    struct Expected {
        const char* endpoint;
        std::string plain;  // "%s" stands for the once value
    } expected[] = {
        {"login", "userid=vexatest&pwd=vexa1234&version=1.15&once=%s&encode=1"},
        {"checkuser", "userid=vexatest&once=%s&usersession=" + session + "&encode=1"},
        {"editpwd", "userid=vexatest&once=%s&oldpwd=vexa1234&newpwd=new5678&encode=1"},
        {"forgetpass", "once=%s&keychain=KEY-1&encode=1"},
        {"register", "once=%s&keychain=KEY-1&platform=2&encode=1"},
    };
    for (const Expected& e : expected) {
        const std::vector<JsonValue> log = devservice::Log(e.endpoint);
        ASSERT_EQ(log.size(), 1u) << e.endpoint;
        const std::string once = devservice::Param(log[0], "secret_params", "once");
        ASSERT_EQ(once.size(), 20u) << e.endpoint;  // YYYY-MM-DDTHH:MM:SSZ
        std::string plain = e.plain;
        plain.replace(plain.find("%s"), 2, once);
        EXPECT_EQ(devservice::SecretPlain(log[0]), plain) << e.endpoint;
        EXPECT_EQ(log[0]["secret_ok"].AsBool(), true);
        // The whole query is the one enciphered parameter, in lower-case hexadecimal.
        const std::string query = log[0]["query"].AsText();
        EXPECT_EQ(query.rfind("secret=", 0), 0u) << query;
        EXPECT_EQ(query.find_first_not_of("0123456789abcdef", 7), std::string::npos) << query;
    }
}

TEST_F(SignInTest, RefusalCarriesTheServersDecodedText) {
    UseServiceBase();
    ASSERT_TRUE(manager->Login("vexatest", "wrong"));
    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
    window.PumpFor(200);
    EXPECT_EQ(window.Ids(), (std::vector<UINT>{WM_LOGIN_STARTED, WM_LOGIN_RESULT}));
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 0u);
    const ErrorInfo error = window.First(WM_LOGIN_RESULT).result;
    EXPECT_EQ(error.GetMessage(), "賬號或密碼錯誤");
    EXPECT_EQ(error.GetKind(), 0);
    EXPECT_FALSE(store.GetUser().IsValid());
}

// A status beyond 32 bits would wrap (4294967296 to a refusal, 1e30 to -1): the answer is
// malformed instead, and nothing of it is stored.
TEST_F(SignInTest, NumbersBeyondThirtyTwoBitsMakeAMalformedAnswer) {
    UseServiceBase();
    for (const char* status : {"status.login=4294967296", "status.login=1e30"}) {
        ASSERT_TRUE(devservice::Set(status));
        window.Clear();
        ASSERT_TRUE(manager->Login("vexatest", "vexa1234"));
        ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT)) << status;
        EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 0u) << status;
        EXPECT_EQ(window.First(WM_LOGIN_RESULT).result.GetMessage(), "解析失敗，請聯系客服") << status;
        EXPECT_FALSE(store.GetUser().IsValid()) << status;
    }
}

TEST_F(SignInTest, EmptyFieldsStartNothing) {
    UseServiceBase();
    EXPECT_FALSE(manager->Login("vexatest", ""));
    EXPECT_FALSE(manager->Login("", "vexa1234"));
    window.PumpFor(300);
    EXPECT_TRUE(window.Ids().empty());
    EXPECT_TRUE(devservice::Log("login").empty());
}

// Failures of the transfer itself, as the task reports them and as the sign-in shows them.
TEST_F(SignInTest, TransferFailuresCarryCode28AndTheirText) {
    struct Case {
        const char* name;
        const char* switches;  // null: a port where nobody listens
        const char* taskText;
    } cases[] = {
        {"timeout", "delay.login=6", "網絡超時"},
        {"refused", nullptr, "網絡錯誤"},
        {"empty body", "mode.login=empty", "網絡錯誤"},
        {"dropped", "mode.login=drop", "網絡錯誤"},
    };
    for (const Case& c : cases) {
        devservice::Reset();
        if (c.switches != nullptr) {
            ASSERT_TRUE(devservice::Set(c.switches));
        }
        client_state::ResetUrlConfig();
        UseServiceBase(c.switches != nullptr ? devservice::kBaseUrl : "http://127.0.0.1:18099/");

        CapturingHandler handler;
        AccountLoginTask task("vexatest", "vexa1234", "1.15");
        task.SetListener(&handler);
        task.ResetCompletionEvent();
        task.Execute();
        EXPECT_EQ(handler.slot, "failed") << c.name;
        EXPECT_EQ(handler.response, c.taskText) << c.name;
        EXPECT_EQ(handler.code, 28) << c.name;
        EXPECT_TRUE(handler.eventWasSignalled) << c.name;
    }
}

TEST_F(SignInTest, TimedOutSignInShowsNetworkTimeout) {
    ASSERT_TRUE(devservice::Set("delay.login=6"));
    UseServiceBase();
    manager->Login("vexatest", "vexa1234");
    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT, 15000));
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 0u);
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).result.GetMessage(), "網絡超時");
    EXPECT_EQ(window.Ids().front(), WM_LOGIN_STARTED);
}

// The answer wait counts from the worker starting the request: a sign-in that waited in
// its worker's queue for longer than the whole answer wait still signs in. A task of the
// test holds the web worker ahead of it, as a slow request would: a real request cannot
// hold it that long, since the transfer gives up on an answer that sends nothing for 3 s.
TEST_F(SignInTest, TimeInTheQueueDoesNotCountAgainstTheAnswerWait) {
    UseServiceBase();
    HoldRelease release;
    std::atomic<DWORD> holder{0};
    PostTaskToWebRunner(new HoldingTask(release.Get(), &holder));
    ASSERT_TRUE(manager->Login("vexatest", "vexa1234"));

    window.PumpFor(kCompletionWaitMs + 1000);
    EXPECT_EQ(holder.load(), TaskRunnerManager::runners[TaskRunnerManager::kWebRunner]->id());
    EXPECT_EQ(window.Count(WM_LOGIN_RESULT), 0u) << window.First(WM_LOGIN_RESULT).result.GetMessage();
    release.Release();
    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 1u) << window.First(WM_LOGIN_RESULT).result.GetMessage();
}

// A sign-in whose answer is slower than the transfer allows (no byte for 3 s) is given up
// by the transfer with "網絡超時": nothing stored, one result posted.
TEST_F(SignInTest, AnAnswerThatComesTooLateFailsTheRequestAndIsDropped) {
    UseServiceBase();
    SignIn();
    const std::string session = store.GetUser().GetSessionId();
    ASSERT_TRUE(devservice::Set("delay.login=8"));
    ASSERT_TRUE(manager->Login("vexatest", "vexa1234"));
    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT, 10000));
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 0u);
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).result.GetMessage(), "網絡超時");
    window.PumpFor(4000);
    EXPECT_EQ(window.Count(WM_LOGIN_RESULT), 1u);
    EXPECT_EQ(window.Count(WM_USER_UPDATED), 0u);
    EXPECT_EQ(window.Count(WM_SERVER_GROUPS_UPDATED), 0u);
    EXPECT_EQ(store.GetUser().GetSessionId(), session);
}

// A sign-in task whose transfer begins only once released: a transfer that hangs, the
// one case the answer wait ends (the transfer's own bounds give up on an answer that is
// merely slow first, after 3 s without a byte or 5 s in all).
class HangingSignInTask : public AccountLoginTask {
public:
    explicit HangingSignInTask(HANDLE release) : AccountLoginTask("vexatest", "vexa1234", "1.15"), release(release) {}
    bool Run() override {
        WaitForSingleObject(release, 10000);
        return AccountLoginTask::Run();
    }

private:
    HANDLE release;
};

// The hanging task is launched by a sign-in handler of the test's own, which outlives the
// workers: the fixture joins them first.
class HungSignInTest : public ServiceTest {
protected:
    void TearDown() override {
        release.Release();
        ServiceTest::TearDown();
    }

    HoldRelease release;
    AccountLoginManager signIn{&store, nullptr};
};

// When the answer wait runs out the sign-in fails with "網絡超時", before its transfer
// has even begun; the answer that comes afterwards is dropped: nothing stored, one result.
TEST_F(HungSignInTest, FailsWhenTheAnswerWaitRunsOutAndItsLateAnswerIsDropped) {
    UseServiceBase();
    SignIn();
    const std::string session = store.GetUser().GetSessionId();
    const int since = devservice::NextSeq();
    signIn.SetTarget(window.handle());
    signIn.Launch(new HangingSignInTask(release.Get()));

    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT, kCompletionWaitMs + 3000));
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 0u);
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).result.GetMessage(), "網絡超時");
    EXPECT_TRUE(devservice::Log("login", since).empty());

    // The service answers the released transfer; a task queued behind the sign-in on its
    // worker runs once the sign-in's report is over.
    release.Release();
    ASSERT_EQ(devservice::WaitForLog("login", 1, since).size(), 1u);
    std::atomic<DWORD> next{0};
    PostTaskToWebRunner(new HoldingTask(release.Get(), &next));
    for (int i = 0; i < 250 && next == 0; ++i) window.PumpFor(20);
    ASSERT_NE(next.load(), 0u);
    window.PumpFor(200);
    EXPECT_EQ(window.Count(WM_LOGIN_RESULT), 1u);
    EXPECT_EQ(window.Count(WM_USER_UPDATED), 0u);
    EXPECT_EQ(window.Count(WM_SERVER_GROUPS_UPDATED), 0u);
    EXPECT_EQ(store.GetUser().GetSessionId(), session);
}

TEST_F(SignInTest, TrailerIsCutOnlyWhenItEndsTheAnswer) {
    UseServiceBase();
    ASSERT_TRUE(devservice::Set("trailer.login=1"));
    SignIn();

    ASSERT_TRUE(devservice::Set("trailer.login=" + devservice::UrlEncode("0\r\n\r\nX")));
    manager->Login("vexatest", "vexa1234");
    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 0u);
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).result.GetMessage(), "解析失敗，請聯系客服");
}

TEST_F(SignInTest, RegistrationSignsTheDeviceIn) {
    UseServiceBase();
    ASSERT_TRUE(manager->RegisterDevice("DEVICE-42"));
    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
    window.PumpFor(200);
    EXPECT_EQ(window.Ids(),
              (std::vector<UINT>{WM_LOGIN_STARTED, WM_USER_UPDATED, WM_SERVER_GROUPS_UPDATED, WM_LOGIN_RESULT}));
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 1u);
    EXPECT_FALSE(store.GetUser().GetUserName().empty());
}

TEST_F(SignInTest, RegistrationNeverShowsNetworkTimeout) {
    struct Case {
        const char* switches;
        const char* shown;
    } cases[] = {
        {"delay.register=6", "注冊失敗"},
        {"mode.register=drop", "注冊失敗"},
    };
    UseServiceBase();
    for (const Case& c : cases) {
        devservice::Reset();
        ASSERT_TRUE(devservice::Set(c.switches));
        window.Clear();
        manager->RegisterDevice("DEVICE-42");
        ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT, 15000)) << c.switches;
        EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 0u);
        EXPECT_EQ(window.First(WM_LOGIN_RESULT).result.GetMessage(), c.shown) << c.switches;
    }
    // Without a keychain the request is not even sent.
    devservice::Reset();
    window.Clear();
    manager->RegisterDevice("");
    ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
    EXPECT_EQ(window.Ids().front(), WM_LOGIN_STARTED);
    EXPECT_EQ(window.First(WM_LOGIN_RESULT).result.GetMessage(), "注冊失敗");
    EXPECT_TRUE(devservice::Log("register").empty());
}

TEST_F(SignInTest, ReloginPostsItsOwnResult) {
    UseServiceBase();
    EXPECT_FALSE(manager->RefreshLogin());
    SignIn();
    ASSERT_TRUE(manager->RefreshLogin());
    ASSERT_TRUE(window.WaitFor(WM_REFRESH_USER_RESULT));
    window.PumpFor(100);
    EXPECT_EQ(window.Ids(), (std::vector<UINT>{WM_USER_UPDATED, WM_SERVER_GROUPS_UPDATED, WM_REFRESH_USER_RESULT}));
    EXPECT_EQ(window.First(WM_REFRESH_USER_RESULT).w, 1u);
}

}  // namespace
