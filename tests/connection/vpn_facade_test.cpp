// The facade as the windows use it, over real managers, the real registry and working
// folder, and the development service for sign-in, connection reports and the account
// refresh. The agent is not started here: a connect goes as far as the state machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "client/messages.h"
#include "client/task_manager.h"
#include "connection/check_user_state.h"
#include "connection/proxy_manager.h"
#include "connection/route_setter.h"
#include "connection/support_page.h"
#include "connection/vpn.h"
#include "foundation/reg_cache.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/path_store.h"
#include "tests/client/devservice_control.h"
#include "tests/client/message_window.h"
#include "tests/connection/agent_harness.h"
#include "tests/connection/test_folder.h"
#include "tests/connection/wait.h"
#include "tests/support/url_config_reset.h"

namespace {

void ForgetAccount() {
    RegCache registry;
    registry.DeleteValue("username");
    registry.DeleteValue("password");
}

ServerGroupA FixtureGroup(const std::string& id, const std::string& vip) {
    ServerGroupA group;
    group.SetGroupId(id);
    group.SetGroupName("Group " + id);
    group.SetVip(vip);
    group.SetServer(agent_harness::FixtureServer());
    group.SetValid(true);
    return group;
}

class VpnFacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        devservice::Reset();
        ForgetAccount();
        ResetUrlConfig();
        vpn = VPN::GetInstance();
        vpn->InitData();
        vpn->SetTarget(window.handle());
        vpn->PropagateTarget();
        UrlConfig config;
        config.loginUrl = devservice::kBaseUrl;
        config.supportUrl = "http://127.0.0.1:18000/support?";
        config.downVersion = "1.2";
        config.updateUrl = "http://127.0.0.1:18000/download";
        ASSERT_TRUE(vpn->DataManagerForTesting()->SetUrlConfig(config));
    }
    void TearDown() override {
        VPN::DestroyInstance();
        VPN::openWebAddress = [](const std::string&) { return false; };
        devservice::Reset();
        ForgetAccount();
        ResetUrlConfig();
    }
    void SignIn(const std::string& account, const std::string& password) {
        ASSERT_TRUE(vpn->TaskManagerForTesting()->Login(account, password));
        ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
        ASSERT_EQ(window.First(WM_LOGIN_RESULT).w, 1u);
        StoreGroups({FixtureGroup("g1", "0"), FixtureGroup("g2", "1")});
        vpn->DataManagerForTesting()->SetSelectedGroupId("g1");
        window.PumpFor(100);
        window.Clear();
    }

    // The stored list is replaced only when the number of groups changes: empty it first.
    void StoreGroups(std::vector<ServerGroupA> groups) {
        std::vector<ServerGroupA> none;
        vpn->DataManagerForTesting()->SetServerList(none);
        vpn->DataManagerForTesting()->SetServerList(groups);
    }

    // Pumps until `count` upload-timer starts have arrived in all.
    bool WaitForUploadTimer(size_t count) {
        return WaitUntil(
            [&] {
                window.PumpFor(20);
                const std::vector<WPARAM> flags = window.Flags(WM_SET_UPLOAD_TIMER);
                return static_cast<size_t>(std::count(flags.begin(), flags.end(), 1u)) >= count;
            },
            10000);
    }

    std::string AccountingId() { return vpn->DataManagerForTesting()->GetUser().GetAccountingId(); }

    // Signed in on a traffic plan, connected, with traffic counted: the connection's id.
    std::string ConnectWithTraffic() {
        SignIn("vexafree", "free1234");
        vpn->Connect();
        if (!WaitForUploadTimer(1)) return std::string();
        vpn->ProxyManagerForTesting()->SetConnectedState();
        vpn->OnTraffic(1000, 5000);
        return AccountingId();
    }

    // The ids the disconnect reports named, in arrival order, once `count` have come.
    static std::vector<std::string> StopReports(int since, size_t count) {
        std::vector<std::string> ids;
        for (const JsonValue& entry : devservice::WaitForLog("stopvpn", count, since))
            ids.push_back(devservice::Param(entry, "params", "radacctid"));
        return ids;
    }

    // The connections the service numbered, in order.
    struct Connection {
        std::string id;
        bool stopped;
    };
    static std::vector<Connection> Connections() {
        std::vector<Connection> list;
        JsonValue state;
        if (!ReadJsonObject(devservice::Control("state"), state)) return list;
        const JsonValue connections = state["connections"];
        for (size_t i = 0; i < connections.Size(); ++i)
            list.push_back({std::to_string(connections.At(i)["radacctid"].AsInt64()),
                            connections.At(i)["stopped"].AsNumber() != 0});
        return list;
    }

    MessageWindow window;
    VPN* vpn = nullptr;
};

TEST(CheckUserStateTest, TimerMessagesAndFailureCount) {
    MessageWindow window;
    CheckUserState check;
    check.SetTarget(window.handle());
    check.SetCheckTimer(false);  // no change: nothing
    check.SetCheckInterval();
    check.SetCheckInterval();
    check.SetCheckTimer(true);
    window.PumpFor(100);
    ASSERT_EQ(window.Count(WM_SET_CHECK_TIMER), 2u);
    EXPECT_EQ(window.First(WM_SET_CHECK_TIMER).w, 0u);
    EXPECT_EQ(window.First(WM_SET_CHECK_TIMER).l, 20);
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(check.CountFailure()) << i;
    EXPECT_TRUE(check.CountFailure());
    EXPECT_FALSE(check.CountFailure());
    EXPECT_EQ(check.GetFailures(), 1);
    check.Clear();
    EXPECT_EQ(check.GetFailures(), 0);
    EXPECT_EQ(check.GetPeriodSeconds(), 0);
}

TEST(SupportPage, FieldsInOrderAndUpdateOffer) {
    SupportPageFacts facts;
    facts.deviceCode = "AABBvexa";
    facts.userName = "user one";
    facts.planName = "plan";
    facts.version = "1.15";
    facts.startTime = "2026-01-01";
    facts.expiration = "2027-01-01";
    facts.availableBytes = 5 * 1024 * 1024 + 1023;
    facts.ruleMode = false;
    facts.groupName = "g";
    facts.serverId = "7";
    facts.osVersion = "Windows 10";
    EXPECT_EQ(BuildSupportPageUrl("http://s/?", facts),
              "http://s/?設備號=AABBvexa&用戶名=user%20one&套餐=plan&版本號=1.15&開始時間=2026-01-01&到期時間=2027-01-01"
              "&剩餘流量=5MB&智能代理=否&服務器=g&IP=未連接&系統=Windows%2010");
    facts.connected = true;
    EXPECT_NE(BuildSupportPageUrl("http://s/?", facts).find("&IP=7&"), std::string::npos);
    EXPECT_TRUE(IsUpdateOffered("1.15", "1.2", "http://x/"));
    EXPECT_FALSE(IsUpdateOffered("1.15", "1.15", "http://x/"));
    EXPECT_FALSE(IsUpdateOffered("1.15", "1.1", "http://x/"));
    EXPECT_FALSE(IsUpdateOffered("1.15", "", "http://x/"));
    EXPECT_FALSE(IsUpdateOffered("1.15", "1.2", ""));
}

TEST_F(VpnFacadeTest, ConnectAndDisconnectReportToTheService) {
    SignIn("vexafree", "free1234");  // a traffic plan: its traffic is reported
    const int since = devservice::NextSeq();
    vpn->Connect();
    EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Connecting);
    ASSERT_EQ(devservice::WaitForLog("startvpn", 1, since).size(), 1u);
    // The answer's accounting record and upload interval.
    ASSERT_TRUE(WaitForUploadTimer(1));
    const std::string first = AccountingId();
    // While connecting a connect ends the attempt under way, which the service hears of,
    // and notifies again; while connected it does nothing.
    vpn->Connect();
    ASSERT_EQ(devservice::WaitForLog("startvpn", 2, since).size(), 2u);
    ASSERT_TRUE(WaitForUploadTimer(2));
    const std::string second = AccountingId();
    EXPECT_NE(second, first);
    vpn->ProxyManagerForTesting()->SetConnectedState();
    vpn->Connect();
    Sleep(300);
    EXPECT_EQ(devservice::Log("startvpn", since).size(), 2u);
    // Traffic from the agent counts and is announced.
    vpn->OnTraffic(1000, 5000);
    ASSERT_TRUE(window.WaitFor(WM_TRAFFIC_UPDATED));
    EXPECT_GT(vpn->DataManagerForTesting()->GetUser().GetUsedReceived(), 0);
    // A traffic plan uploads its counters on disconnect.
    vpn->Disconnect();
    EXPECT_EQ(StopReports(since, 2), (std::vector<std::string>{first, second}));
    const std::vector<JsonValue> traffic = devservice::WaitForLog("uploaddata", 1, since);
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(devservice::Param(traffic[0], "params", "radacctid"), second);
    EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
    // Idle: disconnecting again, or an upload tick, sends nothing.
    vpn->Disconnect();
    EXPECT_TRUE(vpn->UploadUserTraffic());
    Sleep(300);
    EXPECT_EQ(devservice::Log("stopvpn", since).size(), 2u);
    EXPECT_EQ(devservice::Log("uploaddata", since).size(), 1u);
}

// A connection ended before the service answered its connect report, at once after a
// normal one or on its own: the late answer's id gets its disconnect report, no report
// names another connection's id, and the late answer starts no upload timer. A connect
// report that is refused or never answered leaves nothing to report.
TEST_F(VpnFacadeTest, EachConnectionTheServiceNumberedEndsOnceWithItsOwnId) {
    SignIn("vexafree", "free1234");
    struct Case {
        const char* name;
        bool afterANormalOne;
        const char* lateAnswer;
        bool lateGetsAnId;
    } cases[] = {
        {"alone", false, "delay.startvpn=2", true},
        {"after a normal connection", true, "delay.startvpn=2", true},
        {"refused, after a normal connection", true, "delay.startvpn=2&status.startvpn=0", false},
        {"never answered, after a normal connection", true, "delay.startvpn=2&mode.startvpn=drop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devservice::ResetSwitches();
        const int since = devservice::NextSeq();
        const size_t known = Connections().size();
        std::vector<std::string> ended;
        if (c.afterANormalOne) {
            window.Clear();
            vpn->Connect();
            ASSERT_TRUE(WaitForUploadTimer(1));
            ended.push_back(AccountingId());
            vpn->ProxyManagerForTesting()->SetConnectedState();
            vpn->OnTraffic(1000, 5000);
            vpn->Disconnect();
            ASSERT_EQ(StopReports(since, 1), ended);
        }
        ASSERT_TRUE(devservice::Set(c.lateAnswer));
        window.Clear();
        vpn->Connect();
        Sleep(500);
        vpn->Disconnect();
        EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
        // The answer comes 2 s after the request; what follows it, at once.
        ASSERT_EQ(devservice::WaitForLog("startvpn", ended.size() + 1, since).size(), ended.size() + 1);
        window.PumpFor(3000);
        const std::vector<Connection> numbered = Connections();
        ASSERT_EQ(numbered.size(), known + ended.size() + 1);
        if (c.lateGetsAnId) {
            ended.push_back(numbered.back().id);
            for (size_t i = known; i < numbered.size(); ++i) EXPECT_TRUE(numbered[i].stopped) << numbered[i].id;
        }
        EXPECT_EQ(StopReports(since, ended.size()), ended);
        // Only the normal connection carried traffic: its final report, once.
        const std::vector<JsonValue> traffic = devservice::Log("uploaddata", since);
        ASSERT_EQ(traffic.size(), c.afterANormalOne ? 1u : 0u);
        if (c.afterANormalOne) {
            EXPECT_EQ(devservice::Param(traffic[0], "params", "radacctid"), ended[0]);
        }
        // Since the late connect, the upload timer was only stopped.
        for (WPARAM on : window.Flags(WM_SET_UPLOAD_TIMER)) EXPECT_EQ(on, 0u);
        EXPECT_EQ(vpn->DataManagerForTesting()->GetUser().GetAccountingId(), c.lateGetsAnId ? ended.back() : "");
    }
}

// The program's end while connected, on a traffic plan, the service answering each of
// the last reports 1 s late: the end is reported as a disconnect reports it, and both
// reports go out, in order, within the wait that follows. Afterwards nothing connects.
TEST_F(VpnFacadeTest, TheLastReportsGoOutWithinTheWaitAtTheEnd) {
    const int since = devservice::NextSeq();
    const std::string id = ConnectWithTraffic();
    ASSERT_TRUE(devservice::Set("delay.stopvpn=1&delay.uploaddata=1"));
    const DWORD start = GetTickCount();
    vpn->Shutdown();
    EXPECT_TRUE(vpn->FinishReports(6000));
    EXPECT_GE(GetTickCount() - start, 2000u);
    EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
    const std::vector<JsonValue> stops = devservice::Log("stopvpn", since);
    const std::vector<JsonValue> traffic = devservice::Log("uploaddata", since);
    ASSERT_EQ(stops.size(), 1u);
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(devservice::Param(stops[0], "params", "radacctid"), id);
    EXPECT_EQ(devservice::Param(traffic[0], "params", "radacctid"), id);
    EXPECT_LT(stops[0]["seq"].AsNumber(), traffic[0]["seq"].AsNumber());
    vpn->Connect();
    Sleep(1000);
    EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
    EXPECT_EQ(devservice::Log("startvpn", since).size(), 1u);
}

// The program's end 0.5 s into a connection whose connect report is answered 2 s late:
// the wait covers that answer too, and the disconnect report that follows it names the
// id it carried.
TEST_F(VpnFacadeTest, AnEndWhileTheConnectReportWaitsNamesItsLateAnswer) {
    SignIn("vexafree", "free1234");
    ASSERT_TRUE(devservice::Set("delay.startvpn=2"));
    const int since = devservice::NextSeq();
    vpn->Connect();
    Sleep(500);
    vpn->Shutdown();
    EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
    EXPECT_TRUE(vpn->FinishReports(6000));
    const std::vector<Connection> numbered = Connections();
    ASSERT_EQ(numbered.size(), 1u);
    EXPECT_TRUE(numbered[0].stopped);
    EXPECT_EQ(StopReports(since, 1), std::vector<std::string>{numbered[0].id});
}

// A service that accepts the last reports and never answers holds the end up no longer
// than its wait and about a second; what was not sent by then never is.
TEST_F(VpnFacadeTest, ASilentServiceHoldsTheEndUpNoLongerThanItsWait) {
    const int since = devservice::NextSeq();
    const std::string id = ConnectWithTraffic();
    ASSERT_TRUE(devservice::Set("delay.stopvpn=30&delay.uploaddata=30"));
    const DWORD start = GetTickCount();
    vpn->Shutdown();
    EXPECT_FALSE(vpn->FinishReports(1000));
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 1000u);
    EXPECT_LT(elapsed, 2500u);
    EXPECT_EQ(StopReports(since, 1), std::vector<std::string>{id});
    Sleep(1000);
    EXPECT_TRUE(devservice::Log("uploaddata", since).empty());
}

TEST_F(VpnFacadeTest, ServiceRulesForPlansAndGroups) {
    SignIn("vexatest", "vexa1234");  // VIP, time plan
    EXPECT_FALSE(vpn->UploadUserTraffic());
    ASSERT_TRUE(window.WaitFor(WM_SET_UPLOAD_TIMER));
    EXPECT_EQ(window.First(WM_SET_UPLOAD_TIMER).w, 0u);
    EXPECT_TRUE(vpn->IsGroupSelectable(0));
    EXPECT_TRUE(vpn->IsGroupSelectable(1));
    EXPECT_FALSE(vpn->IsGroupSelectable(2));
    // An expired time plan without the enabled number has no service.
    User user = vpn->DataManagerForTesting()->GetUser();
    user.SetExpiration("2000-01-01 00:00:00");
    user.SetLimitExpiration("1");
    vpn->DataManagerForTesting()->SetUser(user);
    vpn->DataManagerForTesting()->SetUserEnabled(0);
    EXPECT_FALSE(vpn->HasService());
    // A non-VIP user cannot choose the VIP group, whatever else the text holds.
    user = vpn->DataManagerForTesting()->GetUser();
    user.SetVip(0);
    vpn->DataManagerForTesting()->SetUser(user);
    EXPECT_TRUE(vpn->IsGroupSelectable(0));
    EXPECT_FALSE(vpn->IsGroupSelectable(1));
    StoreGroups({FixtureGroup("g1", " 1"), FixtureGroup("g2", "01")});
    EXPECT_TRUE(vpn->IsGroupSelectable(0));
    EXPECT_TRUE(vpn->IsGroupSelectable(1));
}

TEST_F(VpnFacadeTest, SupportPageAndUpdateOfferOpenOnlyWebAddresses) {
    std::vector<std::string> opened;
    VPN::openWebAddress = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    SignIn("vexatest", "vexa1234");
    vpn->DataManagerForTesting()->SetSelectedGroupId("missing");
    vpn->OpenSupportPage();
    EXPECT_TRUE(opened.empty());
    vpn->DataManagerForTesting()->SetSelectedGroupId("g1");
    vpn->OpenSupportPage();
    ASSERT_EQ(opened.size(), 1u) << "plan " << vpn->DataManagerForTesting()->GetUser().GetPlanName() << " group "
                                 << vpn->DataManagerForTesting()->GetSelectGroupId().GetGroupId() << " support "
                                 << Configure::GetInstance()->GetUrlConfig()->GetSupportUrl();
    EXPECT_EQ(opened[0].rfind("http://127.0.0.1:18000/support?設備號=", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("&IP=未連接&"), std::string::npos);
    VPN::confirmUpdate = [] { return true; };
    VPN::CheckForUpdate();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "http://127.0.0.1:18000/download");
    VPN::confirmUpdate = [] { return false; };
    VPN::CheckForUpdate();
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(VpnFacadeTest, RefreshStoresTheAccountOrReportsAnUnreadableAnswer) {
    SignIn("vexafree", "free1234");
    User before = vpn->DataManagerForTesting()->GetUser();
    before.SetPlanName("stale");
    vpn->DataManagerForTesting()->SetUser(before);
    vpn->StartRefreshUserData();
    ASSERT_TRUE(window.WaitFor(WM_SERVER_GROUPS_UPDATED));
    EXPECT_EQ(window.Ids(), (std::vector<UINT>{WM_USER_UPDATED, WM_SERVER_GROUPS_UPDATED}));
    EXPECT_NE(vpn->DataManagerForTesting()->GetUser().GetPlanName(), "stale");
    const auto requests = devservice::Log("refresh");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(devservice::SecretPlain(requests[0]).find("userid=vexafree&pwd=free1234&once="), std::string::npos);

    // Refused: nothing changes, nothing is posted.
    window.Clear();
    ASSERT_TRUE(devservice::Set("status.refresh=0"));
    before = vpn->DataManagerForTesting()->GetUser();
    before.SetPlanName("kept");
    vpn->DataManagerForTesting()->SetUser(before);
    vpn->StartRefreshUserData();
    ASSERT_EQ(devservice::WaitForLog("refresh", 2).size(), 2u);
    window.PumpFor(500);
    EXPECT_TRUE(window.Ids().empty());
    EXPECT_EQ(vpn->DataManagerForTesting()->GetUser().GetPlanName(), "kept");

    // Not JSON, or accepted without the account: a failed sign-in result, and the stored
    // plan stays as it was.
    for (const std::string& malformed : {std::string("status.refresh=1&mode.refresh=html"),
                                         "body.refresh=" + devservice::UrlEncode(R"({"status":1,"errorcode":""})")}) {
        SCOPED_TRACE(malformed);
        devservice::ResetSwitches();
        ASSERT_TRUE(devservice::Set(malformed));
        window.Clear();
        vpn->StartRefreshUserData();
        ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
        EXPECT_EQ(window.First(WM_LOGIN_RESULT).w, 0u);
        window.PumpFor(200);
        EXPECT_EQ(window.Count(WM_USER_UPDATED), 0u);
        EXPECT_EQ(vpn->DataManagerForTesting()->GetUser().GetPlanName(), "kept");
    }
}

// Each refresh runs on a thread that ends, and is let go, when its refresh is done: many
// refreshes in a row leave none behind. The facade's end cuts one under way short and
// waits for its thread: nothing of it arrives afterwards.
TEST_F(VpnFacadeTest, RefreshThreadsAreLetGoWhenDone) {
    SignIn("vexafree", "free1234");
    constexpr size_t kRefreshes = 30;
    for (size_t i = 0; i < kRefreshes; ++i) {
        window.Clear();
        vpn->StartRefreshUserData();
        ASSERT_TRUE(window.WaitFor(WM_SERVER_GROUPS_UPDATED)) << "refresh " << i;
        EXPECT_TRUE(WaitUntil([&] { return vpn->RunningRefreshes() == 0; })) << "refresh " << i;
    }

    // A slow answer: the facade's end does not wait for it.
    ASSERT_TRUE(devservice::Set("delay.refresh=3"));
    window.Clear();
    vpn->StartRefreshUserData();
    EXPECT_EQ(vpn->RunningRefreshes(), 1u);
    ASSERT_EQ(devservice::WaitForLog("refresh", kRefreshes + 1).size(), kRefreshes + 1);
    const DWORD ending = GetTickCount();
    VPN::DestroyInstance();
    vpn = nullptr;
    EXPECT_LT(GetTickCount() - ending, 2000u);
    window.PumpFor(3500);
    EXPECT_EQ(window.Count(WM_SERVER_GROUPS_UPDATED), 0u);
    EXPECT_EQ(window.Count(WM_USER_UPDATED), 0u);
}

// The process-wide URL configuration is bound to the store's database while the facade
// lives, and to nothing once it is gone.
TEST_F(VpnFacadeTest, TheUrlConfigurationLetsGoOfTheDatabaseWithTheFacade) {
    UrlConfig& config = *Configure::GetInstance()->GetUrlConfig();
    ASSERT_NE(config.GetDatabase(), nullptr);
    EXPECT_EQ(config.GetDatabase(), vpn->DataManagerForTesting()->GetCacheDb());
    VPN::DestroyInstance();
    vpn = nullptr;
    EXPECT_EQ(config.GetDatabase(), nullptr);
    EXPECT_TRUE(config.SaveToCache());  // writes nowhere, touches nothing freed
}

TEST_F(VpnFacadeTest, CheckVerdictAndDisconnectOrderReachTheStateMachine) {
    SignIn("vexatest", "vexa1234");
    vpn->Connect();
    ASSERT_TRUE(window.WaitFor(WM_SET_UPLOAD_TIMER));
    vpn->ProxyManagerForTesting()->BeginConnectionCheck();
    // The verdict as the check's handler gives it, through the task manager's events.
    static_cast<IConnectionEvents*>(vpn)->OnCheckFailed();
    EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), CheckFailed);
    static_cast<IConnectionEvents*>(vpn)->Disconnect();
    EXPECT_EQ(devservice::WaitForLog("stopvpn", 1).size(), 1u);
    // Deleting the facade stops everything; a new one starts clean.
    VPN::DestroyInstance();
    vpn = VPN::GetInstance();
    EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
    EXPECT_FALSE(vpn->loggedIn);
}

// The host routes resolve names and wait for the interpreter on a worker, never on the
// caller's (the window's) thread; a batch still on disk when the facade goes is removed.
TEST_F(VpnFacadeTest, RoutesRunOnAWorkerAndTheirBatchGoesAtExit) {
    const std::string batch = vpn->DataManagerForTesting()->GetPathStore().GetBaseDir() + "routeset.bat";
    HANDLE running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> runnerThread{0};
    VPN::runRouteBatch = [&](const std::string& path, HANDLE cancel) {
        runnerThread = GetCurrentThreadId();
        SetEvent(running);
        // An interpreter that has not finished by the time the program ends.
        WaitForSingleObject(cancel, 30000);
        return TestFolder::Exists(path);
    };
    ASSERT_TRUE(vpn->ApplyRoutes());
    ASSERT_EQ(WaitForSingleObject(running, 15000), WAIT_OBJECT_0);
    EXPECT_NE(runnerThread.load(), GetCurrentThreadId());
    EXPECT_TRUE(TestFolder::Exists(batch));
    EXPECT_FALSE(vpn->ApplyRoutes());  // one at a time
    const DWORD start = GetTickCount();
    VPN::DestroyInstance();
    vpn = nullptr;
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_FALSE(TestFolder::Exists(batch));
    CloseHandle(running);
    VPN::runRouteBatch = &RunBatchHiddenAndRemove;
}

}  // namespace
