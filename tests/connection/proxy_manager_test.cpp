// The connection state machine over the real data store, task manager, registry and
// WinInet of the prefix. A test socket stands in for the agent where only the packs
// matter (and the check's verdict goes nowhere); the last test runs the real agent and
// the real connectivity check, whose verdict reaches the state machine. What must hold
// whatever happens: ours is on only while the agent serves, every end leaves Idle with the
// user's proxy back, and a report for a connection that ended moves nothing.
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
    // The test socket as the agent (again, after a loss: a new connection of the peer).
    void AttachPeer() {
        XVorPipeServerAgent& pipe = proxy->GetEndpoint();
        ASSERT_TRUE(pipe.CreateListener());
        pipe.ExpectToken("0123456789abcdef0123456789abcdef");
        peer.Close();
        std::thread accepting([&] { pipe.AcceptClient(INFINITE, nullptr, nullptr); });
        ASSERT_TRUE(peer.ConnectAsAgent(pipe.GetPort(), "0123456789abcdef0123456789abcdef"));
        accepting.join();
    }
    // The agent as the link thread sees it going away.
    void LosePeer() {
        proxy->GetEndpoint().CloseClient();
        proxy->OnAgentLost();
    }
    bool OursOn() const { return IsOurProxy(ReadProxySettings(), "127.0.0.1:" + std::to_string(kLocalPort)); }
    DataManager store;
    MessageWindow window;
    CheckUserState check;
    std::unique_ptr<TaskManager> tasks;
    std::unique_ptr<ProxyManager> proxy;
    ProxyManager* proxyRaw = nullptr;
    ForwardingEvents events{proxyRaw};
    LinkPeer peer;
};

TEST_F(ProxyStateTest, ConnectWaitsForTheAgentThenSwitchesOursOn) {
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
    // Nobody serves the port yet: the browsers keep the user's way out.
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 0u);

    // Again while connecting: nothing posted, the server sent again.
    window.Clear();
    proxy->Connect(FixtureServer());
    window.PumpFor(200);
    EXPECT_TRUE(window.Ids().empty());
    EXPECT_EQ(LineOf(peer.ReadFrame()), "127.0.0.1 18501 chacha20-ietf-poly1305 vexa-conn-test 18510 1");

    // The agent serves: ours on (what Wine keeps of the per-connection option: the switch
    // and the server), Connected.
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Connected);
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 1u);
    EXPECT_EQ(RegistryText("ProxyServer"), "127.0.0.1:18510");

    // Stop: timer off, ours off, the stop pack, Idle at once.
    window.PumpFor(100);
    window.Clear();
    proxy->Stop();
    window.PumpFor(200);
    EXPECT_EQ(window.Ids(), (std::vector<UINT>{WM_SET_CHECK_TIMER, WM_PROXY_STATE_CHANGED}));
    EXPECT_EQ(window.First(WM_SET_CHECK_TIMER).w, 0u);
    EXPECT_EQ(proxy->GetState(), Idle);
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 0u);
    EXPECT_EQ(peer.ReadFrame(), link::BuildStopPack());
    // Its answer changes nothing.
    proxy->OnAgentStatus("stopping");
    window.PumpFor(100);
    EXPECT_EQ(window.Count(WM_PROXY_STATE_CHANGED), 1u);
}

TEST_F(ProxyStateTest, CheckPathSendsGlobalModeThenTheUsersMode) {
    AttachPeer();
    proxy->Connect(FixtureServer("1"));
    peer.ReadFrame();
    window.Clear();
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Checking);
    EXPECT_TRUE(OursOn()) << "the probe goes through the system proxy";
    EXPECT_EQ(peer.ReadFrame(), link::BuildPacModePack(false));
    // A second "running" while checking changes nothing.
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Checking);
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty());
    proxy->OnCheckPassed();
    EXPECT_EQ(peer.ReadFrame(), link::BuildPacModePack(true));
    EXPECT_EQ(proxy->GetState(), Connected);

    // A failed check: the timer stopped, ours off, the user's mode back to the agent; a
    // second verdict for the same check changes nothing.
    proxy->Stop();
    peer.ReadFrame();
    proxy->Connect(FixtureServer("1"));
    peer.ReadFrame();
    proxy->OnAgentStatus("stopping");
    proxy->OnAgentStatus("running");
    EXPECT_EQ(peer.ReadFrame(), link::BuildPacModePack(false));
    window.PumpFor(100);
    window.Clear();
    proxy->OnCheckFailed();
    proxy->OnCheckFailed();
    window.PumpFor(200);
    EXPECT_EQ(window.Count(WM_PROXY_STATE_CHANGED), 1u);
    EXPECT_EQ(window.Count(WM_SET_CHECK_TIMER), 1u);
    EXPECT_EQ(proxy->GetState(), CheckFailed);
    EXPECT_EQ(peer.ReadFrame(), link::BuildPacModePack(true));
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 0u);
    // "running" while CheckFailed: nothing.
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), CheckFailed);
    EXPECT_FALSE(OursOn());
    // Connecting again from CheckFailed checks again.
    proxy->Connect(FixtureServer("1"));
    EXPECT_EQ(LineOf(peer.ReadFrame()), "127.0.0.1 18501 chacha20-ietf-poly1305 vexa-conn-test 18510 1");
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Checking);
    proxy->Stop();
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
    // While connecting the mode goes to the agent at once.
    proxy->SetPacMode(PacModeRule);
    EXPECT_EQ(peer.ReadFrame(), link::BuildPacModePack(true));
    proxy->SetPacMode(PacModeRule);
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty());
    proxy->Stop();
}

// The port the agent serves, the system proxy and the state's port are one: the
// server's own local port when it names a port, else the configured one.
TEST_F(ProxyStateTest, TheServersLocalPortIsTheConnectionsPort) {
    struct Case {
        const char* text;
        const char* valid;
    };
    const Case cases[] = {{"18511", "18511"}, {"1", "1"}, {"65535", "65535"}, {"018512", ""},
                          {"0", ""},          {"65536", ""}, {"", ""},          {"10801 ", ""},
                          {"-1", ""},         {"1e4", ""},   {"0080", "80"}};
    for (const Case& c : cases) EXPECT_EQ(ValidLocalPort(c.text), c.valid) << c.text;

    AttachPeer();
    SServer own = FixtureServer();
    own.SetLocalPort("18511");
    proxy->Connect(own);
    EXPECT_EQ(LineOf(peer.ReadFrame()), "127.0.0.1 18501 chacha20-ietf-poly1305 vexa-conn-test 18511 1");
    EXPECT_EQ(proxy->GetLocalPort(), "18511");
    proxy->OnAgentStatus("running");
    EXPECT_EQ(RegistryText("ProxyServer"), "127.0.0.1:18511");
    proxy->Stop();
    peer.ReadFrame();
    EXPECT_EQ(RegistryNumber("ProxyEnable"), 0u) << "ours is told by the port it was switched on with";
    proxy->OnAgentStatus("stopping");

    SServer none = FixtureServer();
    none.SetLocalPort("not a port");
    proxy->Connect(none);
    EXPECT_EQ(LineOf(peer.ReadFrame()), "127.0.0.1 18501 chacha20-ietf-poly1305 vexa-conn-test 18510 1");
    EXPECT_EQ(proxy->GetLocalPort(), "18510");
    proxy->Stop();
}

// A proxy of the user's own survives our start, is kept aside while ours is on and comes
// back whenever ours goes off: a disconnect, a failed check, the agent going away, the
// end of the state machine.
TEST_F(ProxyStateTest, TheUsersOwnProxyIsKeptAndPutBack) {
    using namespace user_proxy_fixture;
    proxy.reset();
    SetUsersOwnProxy();
    proxy = std::make_unique<ProxyManager>(&store, tasks.get());
    proxy->SetCheckUserState(&check);
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "switched off at start";
    AttachPeer();

    proxy->Connect(FixtureServer());
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "while connecting";
    proxy->OnAgentStatus("running");
    EXPECT_TRUE(OursOn());
    proxy->Stop();
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "after a disconnect";
    proxy->OnAgentStatus("stopping");

    proxy->Connect(FixtureServer("1"));
    proxy->OnAgentStatus("running");
    proxy->OnCheckFailed();
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "after a failed check";
    proxy->Stop();
    proxy->OnAgentStatus("stopping");

    proxy->Connect(FixtureServer());
    proxy->OnAgentStatus("running");
    LosePeer();
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "after the agent went away";
    AttachPeer();
    proxy->OnAgentStatus("running");
    EXPECT_TRUE(OursOn());
    proxy.reset();
    EXPECT_TRUE(HoldsUsersOwnProxy()) << "after the state machine ended";
    SetDirectAccess();
}

// When the user's settings cannot be kept aside, ours is never switched on (going off
// would leave direct access instead of their proxy): the window is told instead.
TEST_F(ProxyStateTest, UnkeptUserSettingsLeaveOursOff) {
    using namespace user_proxy_fixture;
    SetUsersOwnProxy();
    const auto keep = SysProxySetting::keepUserProxy;
    SysProxySetting::keepUserProxy = [](const ProxySettings&, const std::string&) { return false; };
    AttachPeer();
    proxy->Connect(FixtureServer());
    peer.ReadFrame();
    window.Clear();
    proxy->OnAgentStatus("running");
    SysProxySetting::keepUserProxy = keep;
    ASSERT_TRUE(window.WaitFor(WM_CONNECTION_FAILED));
    EXPECT_EQ(window.First(WM_CONNECTION_FAILED).w, static_cast<WPARAM>(FailureUserProxyNotKept));
    EXPECT_EQ(proxy->GetState(), Connecting);
    ProxySettings now = ReadProxySettings();
    EXPECT_EQ(now.server, kUsersServer);
    proxy->Stop();
    EXPECT_TRUE(HoldsUsersOwnProxy());
    SetDirectAccess();
}

// A verdict that comes after the state moved on (the probe may answer up to 3.5 s late)
// changes nothing, nor one for a check that a later one replaced.
TEST_F(ProxyStateTest, LateCheckVerdictsChangeNothing) {
    AttachPeer();
    proxy->OnCheckPassed();
    proxy->OnCheckFailed();
    EXPECT_EQ(proxy->GetState(), Idle);
    proxy->Connect(FixtureServer("1"));
    peer.ReadFrame();
    proxy->OnAgentStatus("running");  // the first check starts
    peer.ReadFrame();
    // The agent goes away and comes back: the check starts again.
    LosePeer();
    EXPECT_EQ(proxy->GetState(), Connecting);
    AttachPeer();
    EXPECT_EQ(LineOf(peer.ReadFrame()), "127.0.0.1 18501 chacha20-ietf-poly1305 vexa-conn-test 18510 1");
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Checking);
    proxy->OnCheckFailed();  // the first check's
    EXPECT_EQ(proxy->GetState(), Checking);
    proxy->OnCheckPassed();  // the second's
    EXPECT_EQ(proxy->GetState(), Connected);
    window.PumpFor(100);
    window.Clear();
    proxy->OnCheckFailed();
    EXPECT_EQ(proxy->GetState(), Connected);
    EXPECT_TRUE(OursOn());
    proxy->Stop();
}

// After a stop no server goes to the agent and nothing it says about the connection that
// ended moves the state, even when the agent reconnects right then or a new connection
// has started since.
TEST_F(ProxyStateTest, ReportsOfAnEndedConnectionMoveNothing) {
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
        ASSERT_EQ(proxy->GetState(), Idle);
        proxy->OnAgentStatus("running");
        ASSERT_EQ(proxy->GetState(), Idle);
        proxy->OnAgentStatus("stopping");
    }

    // Connect, give up, connect again at once: the first server's late "running" and the
    // stop's "stopping" come while the second connect waits; only its own "running" counts.
    proxy->Connect(FixtureServer());
    peer.ReadFrame();
    proxy->Stop();
    peer.ReadFrame();
    proxy->Connect(FixtureServer());
    peer.ReadFrame();
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Connecting);
    EXPECT_FALSE(OursOn());
    proxy->OnAgentStatus("stopping");
    EXPECT_EQ(proxy->GetState(), Connecting);
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Connected);
    EXPECT_TRUE(OursOn());

    // A "stopping" nobody asked for: the agent serves no more, so neither are we.
    proxy->OnAgentStatus("stopping");
    EXPECT_EQ(proxy->GetState(), Idle);
    EXPECT_FALSE(OursOn());
    proxy->OnAgentConnected();
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty());
}

// The agent dies while connected: Connecting with ours off; a click on disconnect then
// ends in Idle though the agent cannot be told, and the next connect works; left alone,
// the agent started again gets the server with the mode in force and serves again.
TEST_F(ProxyStateTest, TheAgentGoingAwayWhileConnected) {
    AttachPeer();
    proxy->SetPacMode(PacModeGlobal);
    proxy->Connect(FixtureServer());
    peer.ReadFrame();
    proxy->OnAgentStatus("running");
    ASSERT_EQ(proxy->GetState(), Connected);

    LosePeer();
    EXPECT_EQ(proxy->GetState(), Connecting);
    EXPECT_FALSE(OursOn());
    AttachPeer();
    EXPECT_EQ(LineOf(peer.ReadFrame()), "127.0.0.1 18501 chacha20-ietf-poly1305 vexa-conn-test 18510 0");
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Connected);
    EXPECT_TRUE(OursOn());

    LosePeer();
    window.PumpFor(50);
    window.Clear();
    proxy->Stop();  // the stop cannot be delivered
    window.PumpFor(100);
    EXPECT_EQ(proxy->GetState(), Idle);
    EXPECT_EQ(window.Count(WM_PROXY_STATE_CHANGED), 1u);
    AttachPeer();
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty()) << "nothing in force is resent";
    proxy->Connect(FixtureServer());
    EXPECT_NE(LineOf(peer.ReadFrame()).find("vexa-conn-test"), std::string::npos);
    proxy->OnAgentStatus("running");
    EXPECT_EQ(proxy->GetState(), Connected);
    proxy->Stop();
}

// No agent can be started: a connect is told at once (and so is one under way), until an
// agent connects again.
TEST_F(ProxyStateTest, AnUnavailableAgentFailsTheConnect) {
    proxy->Connect(FixtureServer());
    window.PumpFor(100);
    window.Clear();
    proxy->OnAgentUnavailable();
    proxy->OnAgentUnavailable();
    window.PumpFor(200);
    EXPECT_EQ(window.Count(WM_CONNECTION_FAILED), 1u);
    EXPECT_EQ(window.First(WM_CONNECTION_FAILED).w, static_cast<WPARAM>(FailureAgentUnavailable));
    proxy->Stop();
    window.Clear();
    proxy->Connect(FixtureServer());
    window.PumpFor(200);
    EXPECT_EQ(window.Count(WM_CONNECTION_FAILED), 1u);
    proxy->Stop();
    AttachPeer();  // an agent connects: connecting is possible again
    window.Clear();
    proxy->Connect(FixtureServer());
    window.PumpFor(200);
    EXPECT_EQ(window.Count(WM_CONNECTION_FAILED), 0u);
    proxy->Stop();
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
    EXPECT_TRUE(WaitUntil([&] { return proxy->GetEndpoint().HasClient(); }));
    EXPECT_EQ(CountTestAgents(), 1);
}

// The whole path: the agent written out and started, the server handed over, the
// connectivity check fetching the probe page through the system proxy and the agent.
TEST_F(ProxyStateTest, RealAgentAndCheckReachConnected) {
    tasks->SetConnectionEvents(&events);
    TerminateTestAgents();
    ASSERT_TRUE(proxy->ExtractAgentFiles());
    ASSERT_TRUE(proxy->ExtractAgentFiles());  // rewrites, starts no second thread
    ASSERT_TRUE(WaitUntil([&] { return proxy->GetEndpoint().HasClient(); }));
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
