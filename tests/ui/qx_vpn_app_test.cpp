// The application's start, exit and crash handling with the system proxy a connected
// client left on: a helper program switches ours on (keeping the user's own aside) on a
// server's own port and then exits, crashes or is killed; every way, the user's own proxy
// comes back.
#include <gtest/gtest.h>

#include <string>

#include "client/task_manager.h"
#include "connection/proxy_manager.h"
#include "connection/sys_proxy_setting.h"
#include "foundation/ansi_text.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "tests/support/user_proxy_fixture.h"
#include "ui/app/end_deadline.h"

namespace {

using namespace user_proxy_fixture;

constexpr char kLocalPort[] = "18510";

std::string Helper() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1) + "ui_test_proxy_holder.exe";
}

// Starts the helper; its process handle, null when it did not start.
HANDLE StartHelper(const std::string& how) {
    std::wstring command = AnsiToWide("\"" + Helper() + "\" " + kLocalPort + " " + how);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created))
        return nullptr;
    CloseHandle(created.hThread);
    return created.hProcess;
}

bool OursIsOn() { return IsOurProxy(ReadProxySettings(), std::string("127.0.0.1:") + kLocalPort); }

class AppProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Not the port ours was switched on with: what was kept says which is ours.
        Configure::GetInstance()->GetVpnConfig()->localPort = "18520";
        SetUsersOwnProxy();
    }
    void TearDown() override { SetDirectAccess(); }
};

TEST_F(AppProxyTest, ExitAndCrashPutTheUsersProxyBack) {
    for (const char* how : {"exit", "crash"}) {
        SetUsersOwnProxy();
        HANDLE helper = StartHelper(how);
        ASSERT_NE(helper, nullptr) << how;
        ASSERT_EQ(WaitForSingleObject(helper, 30000), WAIT_OBJECT_0) << how;
        CloseHandle(helper);
        EXPECT_TRUE(HoldsUsersOwnProxy()) << how;
    }
}

// Killed while connected, nothing of ours runs at the end: the next start puts the
// user's proxy back.
TEST_F(AppProxyTest, TheStartAfterAKillPutsTheUsersProxyBack) {
    HANDLE helper = StartHelper("hold");
    ASSERT_NE(helper, nullptr);
    for (int i = 0; i < 300 && !OursIsOn(); ++i) Sleep(50);
    ASSERT_TRUE(OursIsOn());
    TerminateProcess(helper, 1);
    WaitForSingleObject(helper, 10000);
    CloseHandle(helper);
    EXPECT_TRUE(OursIsOn()) << "nothing switched it off yet";

    DataManager store;
    ASSERT_TRUE(store.Init());
    TaskManager tasks(&store);
    ProxyManager started(&store, &tasks);
    EXPECT_TRUE(HoldsUsersOwnProxy());
}

// The end's bound: the process goes when it runs out, whatever its threads are doing
// (ours stays on, as after a kill: the next start puts the user's own back).
TEST_F(AppProxyTest, AnEndThatHangsIsEndedWhenItsBoundRunsOut) {
    HANDLE helper = StartHelper("bounded");
    ASSERT_NE(helper, nullptr);
    ASSERT_EQ(WaitForSingleObject(helper, 20000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(helper, &code);
    CloseHandle(helper);
    EXPECT_EQ(code, 0u);
}

// A later bound only brings the end nearer; a watch that goes first never acts.
TEST(EndDeadline, ALaterBoundOnlyShortensIt) {
    struct Case {
        DWORD first, second;
        DWORD expectedMs;
    };
    for (const Case& c : {Case{3000, 200, 200}, Case{200, 3000, 200}}) {
        UniqueKernelHandle expired(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        EndDeadline deadline([&] { SetEvent(expired.Get()); });
        const DWORD armed = GetTickCount();
        deadline.Arm(c.first);
        deadline.Arm(c.second);
        ASSERT_EQ(WaitForSingleObject(expired.Get(), 10000), WAIT_OBJECT_0) << c.first << "," << c.second;
        const DWORD took = GetTickCount() - armed;
        EXPECT_GE(took + 20, c.expectedMs);
        EXPECT_LT(took, 2000u) << c.first << "," << c.second;
    }
    UniqueKernelHandle expired(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    {
        EndDeadline deadline([&] { SetEvent(expired.Get()); });
        deadline.Arm(300);
    }
    EXPECT_EQ(WaitForSingleObject(expired.Get(), 600), static_cast<DWORD>(WAIT_TIMEOUT));
}

}  // namespace
