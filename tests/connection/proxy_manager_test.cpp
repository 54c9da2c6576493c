// The connection state machine over the real data store, task manager, registry and
// WinInet of the prefix. A test socket stands in for the agent where only the packs
// matter (and the check's verdict goes nowhere); the last test runs the real agent and
// the real connectivity check, whose verdict reaches the state machine.
#include <gtest/gtest.h>
#include <wininet.h>

#include <memory>
#include <thread>

#include "client/connection_events.h"
#include "client/messages.h"
#include "client/task_manager.h"
#include "connection/agent_files.h"
#include "connection/check_user_state.h"
#include "connection/proxy_manager.h"
#include "foundation/base64.h"
#include "foundation/des_cipher.h"
#include "foundation/registry.h"
#include "link/link_packs.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/path_store.h"
#include "tests/client/message_window.h"
#include "tests/connection/agent_harness.h"
#include "tests/connection/link_peer.h"
#include "tests/connection/test_folder.h"
#include "tests/connection/wait.h"
#include "tests/support/user_proxy_fixture.h"

using namespace agent_harness;

namespace {

constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::string RegistryText(const char* name) {
    Registry registry;
    std::string data;
    DWORD type = 0;
    if (!registry.GetRaw(kInternetSettings, name, data, type)) return "<missing>";
    return std::string(data.c_str());
}

DWORD RegistryNumber(const char* name) {
    Registry registry;
    std::string data;
    DWORD type = 0;
    if (!registry.GetRaw(kInternetSettings, name, data, type) || data.size() < 4) return 0xFFFFFFFF;
    DWORD value;
    memcpy(&value, data.data(), 4);
    return value;
}

std::string LineOf(const std::string& payload) {
    const std::string prefix = "{\"Flag\":\"xvorpipepack\",\"Packtype\":\"1\",\"Packcontent\":\"";
    if (payload.compare(0, prefix.size(), prefix) != 0) return "<not a server pack: " + payload + ">";
    std::vector<unsigned char> cipher;
    std::vector<unsigned char> plain;
    Base64Decode(payload.substr(prefix.size(), payload.size() - prefix.size() - 2), cipher);
    DesDecryptCbc(cipher.data(), cipher.size(), plain);
    return std::string(plain.begin(), plain.end());
}

// The facade's part in the test: the check's verdict goes to the state machine.
class ForwardingEvents : public IConnectionEvents {
public:
    explicit ForwardingEvents(ProxyManager*& target) : proxy(target) {}
    void OnCheckPassed() override { proxy->OnCheckPassed(); }
    void OnCheckFailed() override { proxy->OnCheckFailed(); }
    void Disconnect() override {}
    ProxyManager*& proxy;
};

class ProxyStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        user_proxy_fixture::SetDirectAccess();
        ASSERT_TRUE(store.Init());
        tasks = std::make_unique<TaskManager>(&store);
        proxy = std::make_unique<ProxyManager>(&store, tasks.get());
        proxyRaw = proxy.get();
        check.SetTarget(window.handle());
        proxy->SetTarget(window.handle());
        proxy->SetCheckUserState(&check);
    }
    void TearDown() override {
        tasks->SetConnectionEvents(nullptr);
        proxy.reset();
        tasks.reset();
        EXPECT_EQ(RegistryNumber("ProxyEnable"), 0u);
    }
    // The test socket as the agent.
    void AttachPeer() {
        XVorPipeServer& pipe = proxy->GetPipeServer();
        ASSERT_TRUE(pipe.CreateListener());
        pipe.ExpectToken("0123456789abcdef0123456789abcdef");
        std::thread accepting([&] { pipe.AcceptClient(); });
        ASSERT_TRUE(peer.ConnectAsAgent(pipe.GetPort(), "0123456789abcdef0123456789abcdef"));
        accepting.join();
    }
    DataManager store;
    MessageWindow window;
    CheckUserState check;
    std::unique_ptr<TaskManager> tasks;
    std::unique_ptr<ProxyManager> proxy;
    ProxyManager* proxyRaw = nullptr;
    ForwardingEvents events{proxyRaw};
    LinkPeer peer;
};

TEST_F(ProxyStateTest, ConnectPostsTimerThenStateAndSendsTheServer) {
    AttachPeer();
    proxy->Connect(FixtureServer());
    window.PumpFor(200);
    std::vector<UINT> expected{WM_SET_CHECK_TIMER, WM_SET_CHECK_TIMER, WM_PROXY_STATE_CHANGED};
    ASSERT_EQ(window.Ids(), expected);
    EXPECT_EQ(window.First(WM_SET_CHECK_TIMER).w, 0u);
    EXPECT_EQ(window.First(WM_SET_CHECK_TIMER).l, 20);
    EXPECT_EQ(proxy->GetState(), Connecting);
    EXPECT_EQ(proxy->GetLocalPort(), std::to_string(kLocalPort));
    EXPECT_EQ(LineOf(peer.ReadFrame()), "127.0.0.1 18501 chacha20-ietf-poly1305 vexa-conn-test 18510 1");
    // What Wine keeps of the per-connection option: the switch and the server.
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 1u);
    EXPECT_EQ(RegistryText("ProxyServer"), proxy->GetSysProxy().GetProxyServer());

    // Again while connecting: nothing posted, the server sent again.
    window.Clear();
    proxy->Connect(FixtureServer());
    window.PumpFor(200);
    EXPECT_TRUE(window.Ids().empty());
    EXPECT_EQ(LineOf(peer.ReadFrame()), "127.0.0.1 18501 chacha20-ietf-poly1305 vexa-conn-test 18510 1");

    // Stop: timer off, proxy off, the stop pack; the state waits for the agent.
    proxy->Stop();
    window.PumpFor(200);
    EXPECT_EQ(window.Ids(), std::vector<UINT>{WM_SET_CHECK_TIMER});
    EXPECT_EQ(window.First(WM_SET_CHECK_TIMER).w, 0u);
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 0u);
    EXPECT_EQ(peer.ReadFrame(), link::BuildStopPack());
    EXPECT_EQ(proxy->GetState(), Connecting);
    proxy->Reset();
    EXPECT_EQ(proxy->GetState(), Idle);
}

TEST_F(ProxyStateTest, CheckPathSendsGlobalModeThenTheUsersMode) {
    AttachPeer();
    proxy->Connect(FixtureServer("1"));
    peer.ReadFrame();
    window.Clear();
    proxy->BeginConnectionCheck();
    EXPECT_EQ(proxy->GetState(), Checking);
    EXPECT_EQ(peer.ReadFrame(), link::BuildPacModePack(false));
    // A second "running" while checking changes nothing.
    proxy->BeginConnectionCheck();
    proxy->SetConnectedState();  // (no check asked) would connect from any state but Connected
    EXPECT_EQ(proxy->GetState(), Connected);
    // Back to checking for the verdicts.
    proxy->Connect(FixtureServer("1"));
    peer.ReadFrame();
    proxy->BeginConnectionCheck();
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty());  // global already sent
    proxy->OnCheckPassed();
    EXPECT_EQ(peer.ReadFrame(), link::BuildPacModePack(true));
    EXPECT_EQ(proxy->GetState(), Connected);

    // Two failures in a row: two state messages, timer stopped once, proxy off.
    proxy->Connect(FixtureServer("1"));
    peer.ReadFrame();
    proxy->BeginConnectionCheck();
    EXPECT_EQ(peer.ReadFrame(), link::BuildPacModePack(false));
    window.PumpFor(100);
    window.Clear();
    proxy->OnCheckFailed();
    proxy->OnCheckFailed();
    window.PumpFor(200);
    EXPECT_EQ(window.Count(WM_PROXY_STATE_CHANGED), 2u);
    EXPECT_EQ(window.Count(WM_SET_CHECK_TIMER), 1u);
    EXPECT_EQ(proxy->GetState(), CheckFailed);
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 0u);
    // "running" while CheckFailed with a check asked: nothing.
    proxy->BeginConnectionCheck();
    EXPECT_EQ(proxy->GetState(), CheckFailed);
    proxy->Reset();
    EXPECT_EQ(proxy->GetState(), Idle);
}

TEST_F(ProxyStateTest, IdleSendsNothingAndModeWaitsForTheNextConnect) {
    AttachPeer();
    proxy->Stop();
    proxy->SetPacMode(PacModeGlobal);
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty());
    window.PumpFor(100);
    EXPECT_TRUE(window.Ids().empty());
    proxy->Reset();  // idle: nothing
    window.PumpFor(100);
    EXPECT_TRUE(window.Ids().empty());
    proxy->Connect(FixtureServer());
    EXPECT_EQ(LineOf(peer.ReadFrame()), "127.0.0.1 18501 chacha20-ietf-poly1305 vexa-conn-test 18510 0");
    // While connected the mode goes to the agent at once.
    proxy->SetPacMode(PacModeRule);
    EXPECT_EQ(peer.ReadFrame(), link::BuildPacModePack(true));
    proxy->SetPacMode(PacModeRule);
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty());
    proxy->Reset();
}

TEST_F(ProxyStateTest, RegistryFallbackWritesTheFullBypassList) {
    SysProxySetting& setting = proxy->GetSysProxy();
    // Both payment hosts are 127.0.0.1 in the test prefix.
    EXPECT_EQ(setting.GetBypassList(),
              "127.0.0.1;127.0.0.1;127.0.0.1;" + Configure::GetInstance()->GetVpnConfig()->GetServiceAddresses() +
                  ";local");
    ASSERT_TRUE(setting.SetRegistryProxy(true));
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 1u);
    EXPECT_EQ(RegistryText("ProxyOverride"), setting.GetBypassList());
    EXPECT_EQ(RegistryText("ProxyServer"), setting.GetProxyServer());
    ASSERT_TRUE(setting.SetRegistryProxy(false));
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 0u);
    EXPECT_EQ(RegistryText("ProxyOverride"), setting.GetBypassList());
    EXPECT_EQ(RegistryText("ProxyServer"), setting.GetProxyServer());
    EXPECT_EQ(SysProxySetting::ResolveHostAddresses("not a host name"), "");
}

TEST_F(ProxyStateTest, PerConnectionOptionReadsBackThroughWinInet) {
    proxy->GetSysProxy().Enable();
    ProxySettings now = ReadProxySettings();
    EXPECT_TRUE(now.flags & PROXY_TYPE_PROXY);
    EXPECT_EQ(now.server, L"127.0.0.1:" + std::to_wstring(kLocalPort));
    proxy->GetSysProxy().Disable();
    now = ReadProxySettings();
    EXPECT_EQ(now.flags & PROXY_TYPE_PROXY, 0u);
}

// A proxy of the user's own survives our start, is kept aside while ours is on and comes
// back whenever ours goes off: a disconnect, a failed check, the end of the state machine.
TEST_F(ProxyStateTest, TheUsersOwnProxyIsKeptAndPutBack) {
    using namespace user_proxy_fixture;
    proxy.reset();
    SetUsersOwnProxy();
    proxy = std::make_unique<ProxyManager>(&store, tasks.get());
    proxy->SetCheckUserState(&check);
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "switched off at start";
    AttachPeer();

    proxy->Connect(FixtureServer());
    EXPECT_TRUE(IsOurProxy(ReadProxySettings(), proxy->GetSysProxy().GetProxyServer()));
    proxy->Connect(FixtureServer());  // again: what was kept stays the user's
    proxy->Stop();
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "after a disconnect";
    proxy->Reset();

    proxy->Connect(FixtureServer("1"));
    proxy->BeginConnectionCheck();
    proxy->OnCheckFailed();
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "after a failed check";
    proxy->Reset();

    proxy->Connect(FixtureServer());
    proxy.reset();
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "after the state machine ended";
    SetDirectAccess();
}

// A verdict that comes after the state moved on (the probe may answer up to 3.5 s late)
// changes nothing: a pass counts only while checking, a failure while checking or failed.
TEST_F(ProxyStateTest, LateCheckVerdictsChangeNothing) {
    AttachPeer();
    proxy->OnCheckPassed();
    proxy->OnCheckFailed();
    EXPECT_EQ(proxy->GetState(), Idle);
    proxy->Connect(FixtureServer("1"));
    peer.ReadFrame();
    proxy->SetConnectedState();
    window.PumpFor(100);
    window.Clear();
    proxy->OnCheckFailed();
    proxy->OnCheckPassed();
    EXPECT_EQ(proxy->GetState(), Connected);
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 1u);
    window.PumpFor(100);
    EXPECT_TRUE(window.Ids().empty());
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty());
    proxy->Stop();
    proxy->Reset();
}

// After a stop no server goes to the agent and nothing it reports moves the state, even
// when the agent reconnects right then or the connect had timed out to Idle before.
TEST_F(ProxyStateTest, AfterAStopTheServerIsNeverSentAgain) {
    AttachPeer();
    for (int round = 0; round < 20; ++round) {
        proxy->Connect(FixtureServer());
        ASSERT_NE(LineOf(peer.ReadFrame()).find("vexa-conn-test"), std::string::npos);
        std::thread reconnection([&] { proxy->OnAgentConnected(); });
        proxy->Stop();
        reconnection.join();
        // Either the resend came first, or nothing follows the stop.
        std::string last;
        for (std::string frame; !(frame = peer.ReadFrameWithin(200)).empty();) last = frame;
        ASSERT_EQ(last, link::BuildStopPack()) << "round " << round;
        proxy->OnAgentStatus("stopping");
        ASSERT_EQ(proxy->GetState(), Idle);
    }
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Idle);

    // A connect that timed out to Idle, then a stop: the configuration is forgotten too.
    proxy->Connect(FixtureServer());
    peer.ReadFrame();
    proxy->Reset();
    proxy->Stop();
    proxy->OnAgentConnected();
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty());
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Idle);
}

// An agent an earlier run left running from the program file is ended before the files
// are written: the file then holds this program's agent, and that is the agent started.
TEST_F(ProxyStateTest, AStaleAgentIsEndedBeforeItsProgramIsWritten) {
    TerminateTestAgents();
    const std::string agentPath = store.GetPathStore().GetAgentLaunchPath();
    ASSERT_TRUE(CopyFileA(TestProgram("connection_test_sleeper.exe").c_str(), agentPath.c_str(), FALSE));
    ASSERT_TRUE(StartHiddenProcess(agentPath, store.GetPathStore().GetBaseDir()));
    ASSERT_TRUE(WaitUntil([&] { return Running(agentPath); }));

    ASSERT_TRUE(proxy->ExtractAgentFiles());
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kAgentProgramResourceId), L"FILE");
    ASSERT_NE(resource, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, resource)));
    const std::string program(bytes, SizeofResource(nullptr, resource));
    EXPECT_TRUE(TestFolder::Read(agentPath) == program) << "the stale agent's program was left in place";
    // The stand-in cannot connect: only the real agent, started from the new file, does.
    EXPECT_TRUE(WaitUntil([&] { return proxy->GetPipeServer().HasClient(); }));
    EXPECT_EQ(CountTestAgents(), 1);
}

// The whole path: the agent written out and started, the server handed over, the
// connectivity check fetching the probe page through the system proxy and the agent.
TEST_F(ProxyStateTest, RealAgentAndCheckReachConnected) {
    tasks->SetConnectionEvents(&events);
    TerminateTestAgents();
    ASSERT_TRUE(proxy->ExtractAgentFiles());
    ASSERT_TRUE(proxy->ExtractAgentFiles());  // rewrites, starts no second thread
    ASSERT_TRUE(WaitUntil([&] { return proxy->GetPipeServer().HasClient(); }));
    EXPECT_EQ(CountTestAgents(), 1);
    proxy->Connect(FixtureServer("1"));
    ASSERT_TRUE(window.WaitFor(WM_PROXY_STATE_CHANGED));
    ASSERT_TRUE(WaitUntil([&] {
        window.PumpFor(20);
        return proxy->GetState() == Connected || proxy->GetState() == CheckFailed;
    }, 20000));
    EXPECT_EQ(proxy->GetState(), Connected);
    window.PumpFor(100);
    EXPECT_GE(window.Count(WM_PROXY_STATE_CHANGED), 3u);  // connecting, checking, connected
    proxy->Stop();
    ASSERT_TRUE(WaitUntil([&] { return proxy->GetState() == Idle; }));
}

}  // namespace
