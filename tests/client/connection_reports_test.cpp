// Connection reports, the server ping, the connectivity check and the cache load against
// the development service and the prefix's real network stack.
#include <gtest/gtest.h>

#include "client/ss_check_task.h"
#include "tests/client/service_test_fixture.h"

namespace {

class ConnectionReportTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        UseServiceBase();
    }
};

template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = 10000) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

TEST_F(ConnectionReportTest, ConnectTrafficAndDisconnectReachTheService) {
    // Nothing is known before a connect answer.
    EXPECT_TRUE(manager->NotifyDisconnect());
    EXPECT_FALSE(manager->UpdateTraffic());
    SignIn();

    ASSERT_TRUE(manager->NotifyConnect("127.0.0.1"));
    ASSERT_TRUE(window.WaitFor(WM_SET_UPLOAD_TIMER));
    EXPECT_EQ(window.First(WM_SET_UPLOAD_TIMER).w, 1u);
    EXPECT_EQ(window.First(WM_SET_UPLOAD_TIMER).l, 60);
    EXPECT_EQ(store.GetUser().GetAccountingId(), "1000");
    EXPECT_EQ(store.GetUser().GetUploadInterval(), 60);
    const std::vector<JsonValue> start = devservice::Log("startvpn");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(devservice::Param(start[0], "params", "userid"), "vexatest");
    EXPECT_EQ(devservice::Param(start[0], "params", "nasip"), "127.0.0.1");

    // Sent only, nothing received: no report.
    ASSERT_TRUE(store.AddTraffic(5000, 0));
    EXPECT_TRUE(manager->UpdateTraffic());
    // Received beyond 32 bits: the whole counters.
    store.ResetTraffic();
    ASSERT_TRUE(store.AddTraffic(0, 5000000000LL));
    EXPECT_TRUE(manager->UpdateTraffic());
    EXPECT_TRUE(manager->NotifyDisconnect());
    ASSERT_EQ(devservice::WaitForLog("stopvpn", 1).size(), 1u);  // the VPN worker keeps order
    const std::vector<JsonValue> reports = devservice::Log("uploaddata");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(devservice::Param(reports[0], "params", "radacctid"), "1000");
    EXPECT_EQ(devservice::Param(reports[0], "params", "senddata"), "0");
    EXPECT_EQ(devservice::Param(reports[0], "params", "receivedata"), "5000000000");
    EXPECT_EQ(devservice::Param(devservice::Log("stopvpn")[0], "params", "radacctid"), "1000");
}

// Whatever the answer, the stored id is this connection's afterwards: none unless the
// service gave one.
TEST_F(ConnectionReportTest, ConnectAnswerVariants) {
    SignIn();
    struct Case {
        std::string switches;
        std::vector<UINT> posted;
        std::string accountingId;
    } cases[] = {
        {"status.startvpn=0", {}, ""},
        {"mode.startvpn=html", {WM_CHECK_FAILED}, ""},
        {"mode.startvpn=drop", {WM_CHECK_FAILED}, ""},
        {"body.startvpn=" + devservice::UrlEncode(R"({"status":1})"), {WM_SET_UPLOAD_TIMER}, "0"},
    };
    for (const Case& c : cases) {
        devservice::ResetSwitches();
        ASSERT_TRUE(devservice::Set(c.switches));
        window.Clear();
        store.SetConnectionAccounting("999", 60);  // an earlier connection's
        const int since = devservice::NextSeq();
        manager->NotifyConnect("127.0.0.1");
        ASSERT_EQ(devservice::WaitForLog("startvpn", 1, since).size(), 1u);
        if (!c.posted.empty()) {
            ASSERT_TRUE(window.WaitFor(c.posted.back())) << c.switches;
        }
        window.PumpFor(300);
        EXPECT_EQ(window.Ids(), c.posted) << c.switches;
        EXPECT_EQ(store.GetUser().GetAccountingId(), c.accountingId) << c.switches;
    }
    EXPECT_EQ(window.First(WM_SET_UPLOAD_TIMER).l, 0);
}

TEST_F(ConnectionReportTest, PingWritesIntoTheStoredServer) {
    SignIn();
    ServerList before = store.GetServerList();
    ASSERT_GE(before.GetGroupCount(), 1);
    const std::string group = before.GetGroupsRef()[0].GetGroupId();
    const std::string host = before.GetGroupsRef()[0].GetServerRef().GetHost();
    ASSERT_EQ(host, "127.0.0.1");
    EXPECT_FALSE(manager->StartServerPing(group, "10.9.9.9"));  // not in the list

    ASSERT_TRUE(manager->StartServerPing(group, host));
    auto server = [&] { return store.GetServerList().GetGroupsRef()[0].GetServerRef(); };
    ASSERT_TRUE(WaitUntil([&] { return !server().IsQueued(); }));
    EXPECT_FALSE(server().IsFailed());
    EXPECT_GE(server().GetRoundTrip(), 0);
}

TEST_F(ConnectionReportTest, ConnectivityCheckPassesOnce) {
    ASSERT_TRUE(manager->StartSsCheck());
    ASSERT_TRUE(WaitUntil([&] { return connection.passed + connection.failed > 0; }));
    Sleep(200);
    EXPECT_EQ(connection.passed.load(), 1);
    EXPECT_EQ(connection.failed.load(), 0);
    EXPECT_EQ(devservice::Log("probe").size(), 1u);
}

// The probe answers after the check gave up: the check has failed once, and the late
// probe finds its state still there and frees it when done.
TEST_F(ConnectionReportTest, LateProbeLeavesTheCheckFailedAndTouchesNothingFreed) {
    ASSERT_TRUE(devservice::Set("delay.probe=5"));
    const DWORD started = GetTickCount();
    ASSERT_TRUE(manager->StartSsCheck());
    ASSERT_TRUE(WaitUntil([&] { return connection.failed > 0; }));
    const DWORD waited = GetTickCount() - started;
    EXPECT_GE(waited, 3400u);
    EXPECT_LT(waited, 4800u);
    EXPECT_EQ(ProbeState::alive.load(), 1);  // held by the probe thread alone
    ASSERT_TRUE(WaitUntil([] { return ProbeState::alive == 0; }, 8000));
    EXPECT_EQ(connection.failed.load(), 1);
    EXPECT_EQ(connection.passed.load(), 0);
}

// A page that never comes: the check gives up, and the task manager's end waits for the
// probe the check left running. The probe ends with its transfer's time-out, long before
// the page would come, and with it the last probe state.
TEST_F(ConnectionReportTest, EndWaitsForTheProbeTheCheckGaveUpOn) {
    ASSERT_TRUE(devservice::Set("delay.probe=40"));
    ASSERT_TRUE(manager->StartSsCheck());
    ASSERT_TRUE(WaitUntil([&] { return connection.failed > 0; }));
    EXPECT_EQ(ProbeState::alive.load(), 1);
    const DWORD ending = GetTickCount();
    manager.reset();
    EXPECT_LT(GetTickCount() - ending, 20000u);
    EXPECT_EQ(ProbeState::alive.load(), 0);
    EXPECT_EQ(connection.failed.load(), 1);
    EXPECT_EQ(connection.passed.load(), 0);
}

TEST_F(ConnectionReportTest, CacheLoadAlwaysReportsSuccess) {
    ASSERT_TRUE(manager->LoadCache());
    ASSERT_TRUE(window.WaitFor(WM_CACHE_LOADED));
    EXPECT_EQ(window.First(WM_CACHE_LOADED).w, 1u);
    EXPECT_FALSE(store.GetDeviceCode().GetCode().empty());  // generated when missing
}

}  // namespace
