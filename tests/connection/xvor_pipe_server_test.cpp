// The agent link thread with the real agent program, written out from this program's
// resources and started under Wine, a real ss-server (loopback ACL) behind it and the
// development service as the page fetched through it; stand-in programs where the agent
// must fail or merely share its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "connection/agent_files.h"
#include "connection/agent_link_events.h"
#include "connection/xvor_pipe_server.h"
#include "foundation/link_log.h"
#include "model/path_store.h"
#include "tests/connection/agent_harness.h"
#include "tests/connection/link_peer.h"
#include "tests/connection/port_holder.h"
#include "tests/connection/test_folder.h"
#include "tests/connection/text_count.h"
#include "tests/connection/wait.h"

using namespace agent_harness;

namespace {

// Does with the reports what the state machine does with a reconnection: hands the
// server in force over again; and counts the link's losses and failed starts.
class RecordingEvents : public IAgentLinkEvents {
public:
    void OnAgentConnected() override {
        ++connections;
        std::lock_guard<std::mutex> guard(lock);
        if (inForce && link != nullptr) link->SendServerConfig(*inForce, ruleMode);
    }
    void OnAgentLost() override { ++losses; }
    void OnAgentUnavailable() override { ++unavailable; }
    // What the link is to serve from now on (nothing: no server).
    void Serve(const SServer* server, bool mode) {
        std::lock_guard<std::mutex> guard(lock);
        if (server != nullptr) inForce = *server;
        else inForce.reset();
        ruleMode = mode;
    }
    void OnAgentStatus(const std::string& status) override {
        std::lock_guard<std::mutex> guard(lock);
        statuses.push_back(status);
    }
    void OnAgentTraffic(int64_t sent, int64_t received) override {
        sentTotal += sent;
        receivedTotal += received;
    }
    void OnAgentUrlRecord(std::unique_ptr<XUrlRecord> record) override {
        std::lock_guard<std::mutex> guard(lock);
        hosts.push_back(record->host);
    }
    size_t Count(const std::string& status) {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<size_t>(std::count(statuses.begin(), statuses.end(), status));
    }

    // Where the server goes again; set once the endpoint is made.
    XVorPipeServerAgent* link = nullptr;
    std::optional<SServer> inForce;
    bool ruleMode = true;
    std::atomic<int> connections{0};
    std::atomic<int> losses{0};
    std::atomic<int> unavailable{0};
    std::atomic<int64_t> sentTotal{0};
    std::atomic<int64_t> receivedTotal{0};
    std::mutex lock;
    std::vector<std::string> statuses;
    std::vector<std::string> hosts;
};

class AgentLinkTest : public ::testing::Test {
protected:
    AgentLinkTest() : folder("vexa-agent") {
        paths.baseDir = folder.path;
        paths.agentLaunchPath = folder.File("vpnagent.exe");
        paths.agentConfPath = folder.File("vpnagent.conf");
        events.link = &endpoint;
    }
    void SetUp() override {
        TerminateTestAgents();
        ASSERT_TRUE(WriteAgentFiles(paths));
    }
    void TearDown() override {
        server.Stop();
        EXPECT_EQ(CountTestAgents(), 0);
    }
    std::string Log() { return TestFolder::Read(LinkLogPath(folder.path)); }

    TestFolder folder;
    PathStore paths;
    RecordingEvents events;
    XVorPipeServerAgent endpoint{paths, events};
    XVorPipeServer server{endpoint, paths, events};
};

TEST(AgentFiles, ResourcesAreWrittenWholeAndRewritten) {
    TestFolder folder("vexa-files");
    PathStore paths;
    paths.agentLaunchPath = folder.File("vpnagent.exe");
    paths.agentConfPath = folder.File("vpnagent.conf");
    ASSERT_TRUE(WriteAgentFiles(paths));
    const std::string program = TestFolder::Read(paths.agentLaunchPath);
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kAgentProgramResourceId), L"FILE");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(program.size(), SizeofResource(nullptr, resource));
    EXPECT_EQ(program.substr(0, 2), "MZ");
    const std::string conf = TestFolder::Read(paths.agentConfPath);
    EXPECT_NE(conf.find("[General]"), std::string::npos);
    EXPECT_NE(conf.find("[Rule]"), std::string::npos);
    // An edit of an earlier run is replaced by the template.
    TestFolder::Write(paths.agentConfPath, "edited");
    ASSERT_TRUE(WriteAgentFiles(paths));
    EXPECT_EQ(TestFolder::Read(paths.agentConfPath), conf);
    // A missing resource writes nothing.
    EXPECT_FALSE(WriteResourceToFile(nullptr, nullptr, folder.File("none")));
    EXPECT_FALSE(TestFolder::Exists(folder.File("none")));
}

TEST_F(AgentLinkTest, AgentConnectsServesTheServerAndReportsTraffic) {
    server.Start();
    ASSERT_TRUE(WaitUntil([&] { return endpoint.HasClient(); })) << Log();
    char port[16] = {};
    GetPrivateProfileStringA("General", "localport", "", port, sizeof port, paths.agentConfPath.c_str());
    EXPECT_EQ(std::string(port), std::to_string(endpoint.GetPort()));

    ASSERT_TRUE(endpoint.SendServerConfig(FixtureServer(), false));
    ASSERT_TRUE(WaitUntil([&] { return events.Count("running") == 1; }));

    // Global mode: the page on loopback goes through the ss-server.
    const std::string page = ProxiedGet(kLocalPort, "http://127.0.0.1:18000/probe.html", "127.0.0.1:18000");
    EXPECT_NE(page.find("200"), std::string::npos) << page;
    ASSERT_TRUE(WaitUntil([&] { return events.receivedTotal.load() > 0 && events.sentTotal.load() > 0; }));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(events.lock);
        return !events.hosts.empty();
    }));

    // The stop pack: the agent reports "stopping".
    ASSERT_TRUE(endpoint.SendStop());
    ASSERT_TRUE(WaitUntil([&] { return events.Count("stopping") == 1; }));
}

// A local program that connects to the link port before the agent gets nothing; the
// agent is still admitted and served.
TEST_F(AgentLinkTest, AStrangerBeforeTheAgentGetsNothing) {
    server.Start();
    ASSERT_TRUE(WaitUntil([&] { return endpoint.HasListener(); }, 15000));
    LinkPeer stranger;
    ASSERT_TRUE(stranger.Connect(endpoint.GetPort()));
    ASSERT_TRUE(stranger.SendHello("not the token"));
    EXPECT_EQ(stranger.ReadBytes(1), "");
    ASSERT_TRUE(WaitUntil([&] { return endpoint.HasClient(); })) << Log();
    ASSERT_TRUE(endpoint.SendServerConfig(FixtureServer(), true));
    ASSERT_TRUE(WaitUntil([&] { return events.Count("running") == 1; })) << Log();
    EXPECT_NE(Log().find("refused a connection from port:"), std::string::npos) << Log();
}

TEST_F(AgentLinkTest, AnAgentThatDiesIsReportedLostAndStartedAgain) {
    server.Start();
    ASSERT_TRUE(WaitUntil([&] { return endpoint.HasClient(); }));
    const SServer fixture = FixtureServer("1");
    events.Serve(&fixture, false);
    ASSERT_TRUE(endpoint.SendServerConfig(fixture, false));
    ASSERT_TRUE(WaitUntil([&] { return events.Count("running") == 1; }));

    // The agent dies: the loss is reported, the thread starts it again and the server in
    // force is handed over again.
    TerminateTestAgents();
    ASSERT_TRUE(WaitUntil([&] { return events.Count("running") == 2; }, 30000)) << Log();
    EXPECT_EQ(events.losses.load(), 1);
    EXPECT_EQ(events.connections.load(), 2);
    EXPECT_EQ(CountTestAgents(), 1);

    // Nothing in force: the next agent gets nothing.
    events.Serve(nullptr, true);
    ASSERT_TRUE(endpoint.SendStop());
    ASSERT_TRUE(WaitUntil([&] { return events.Count("stopping") == 1; }));
    TerminateTestAgents();
    ASSERT_TRUE(WaitUntil([&] { return events.connections.load() == 3; }, 30000));
    Sleep(1500);
    EXPECT_EQ(events.Count("running"), 2u);
    EXPECT_EQ(events.losses.load(), 2);
}

// An agent that ends at once is started again after pauses that double, not in a loop; a
// stop ends the thread during such a pause.
TEST_F(AgentLinkTest, AnAgentThatEndsAtOnceIsRestartedOnASchedule) {
    ASSERT_TRUE(CopyFileA(TestProgram("connection_test_quitter.exe").c_str(), paths.agentLaunchPath.c_str(), FALSE));
    server.Start();
    Sleep(20000);
    const size_t launches = Occurrences(Log(), "agent started pid:");
    EXPECT_GE(launches, 3u) << Log();
    EXPECT_LE(launches, 6u) << Log();  // at 0, 1, 3, 7 and 15 s
    const DWORD start = GetTickCount();
    server.Stop();
    EXPECT_LT(GetTickCount() - start, 3000u);
}

TEST_F(AgentLinkTest, StopEndsAWaitingThreadAndTheAgent) {
    // An agent that never connects: the thread waits for it.
    ASSERT_TRUE(CopyFileA(TestProgram("connection_test_sleeper.exe").c_str(), paths.agentLaunchPath.c_str(), FALSE));
    server.Start();
    ASSERT_TRUE(WaitUntil([&] { return CountTestAgents() == 1; }));
    Sleep(200);
    const DWORD start = GetTickCount();
    server.Stop();
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_FALSE(endpoint.HasListener());
    EXPECT_EQ(endpoint.GetPort(), XVorPipeServerAgent::kFirstPort);
    EXPECT_EQ(Occurrences(Log(), "accept errorcode:"), 1u) << Log();
    EXPECT_EQ(CountTestAgents(), 0);
}

// No agent can be started (no program; no token for its link): it is said once per try,
// tried again after pauses that double, and the agent is never started without a token.
TEST_F(AgentLinkTest, AnAgentThatCannotBeStartedIsReportedAndTriedOnASchedule) {
    DeleteFileA(paths.agentLaunchPath.c_str());
    server.Start();
    ASSERT_TRUE(WaitUntil([&] { return events.unavailable.load() >= 2; }, 5000));
    Sleep(2500);
    EXPECT_LE(events.unavailable.load(), 3) << "at 0, 1 and 3 s";
    EXPECT_GE(Occurrences(Log(), "agent start failed"), 2u) << Log();
    server.Stop();

    ASSERT_TRUE(WriteAgentFiles(paths));
    const auto makeToken = XVorPipeServer::makeToken;
    XVorPipeServer::makeToken = [] { return std::string(); };
    RecordingEvents told;
    XVorPipeServerAgent tokenlessEndpoint(paths, told);
    XVorPipeServer tokenless(tokenlessEndpoint, paths, told);
    tokenless.Start();
    ASSERT_TRUE(WaitUntil([&] { return told.unavailable.load() >= 1; }, 5000));
    Sleep(1500);
    tokenless.Stop();
    XVorPipeServer::makeToken = makeToken;
    EXPECT_GE(Occurrences(Log(), "agent token failed"), 1u) << Log();
    EXPECT_EQ(Occurrences(Log(), "agent started pid:"), 0u) << Log();
    EXPECT_EQ(CountTestAgents(), 0);
}

// With many link ports taken the thread searches on, a pause after each; a stop ends the
// search, and the thread, at once: no port is bound and no agent started.
TEST_F(AgentLinkTest, StopEndsThePortSearch) {
    constexpr int kTaken = 300;  // 30 s of searching
    const PortHolder held(XVorPipeServerAgent::kFirstPort, kTaken);
    server.Start();
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(Log(), "bind failed") >= 3; })) << Log();
    const DWORD start = GetTickCount();
    server.Stop();
    std::printf("[ figure ] stop during the port search took %lu ms\n", GetTickCount() - start);
    EXPECT_FALSE(endpoint.HasListener());
    const std::string log = Log();
    EXPECT_LT(Occurrences(log, "bind failed"), static_cast<size_t>(kTaken)) << log;
    EXPECT_EQ(Occurrences(log, "bind ok"), 0u) << log;
    EXPECT_EQ(Occurrences(log, "agent started"), 0u) << log;
}

// Only our agent and agents left by an earlier run (the same program file) are ended; a
// program of the same name elsewhere, or of a longer name, is not.
TEST(AgentProcesses, OnlyOurAgentProgramIsTerminated) {
    TestFolder ours("vexa-ours");
    TestFolder other("vexa-other");
    const std::string sleeper = TestProgram("connection_test_sleeper.exe");
    const std::string programs[] = {ours.File("VpnAgent.EXE"), other.File("vpnagent.exe"), ours.File("vpnagentx.exe")};
    for (const std::string& program : programs) {
        ASSERT_TRUE(CopyFileA(sleeper.c_str(), program.c_str(), FALSE)) << program;
        ASSERT_TRUE(StartHiddenProcess(program, ours.path)) << program;
    }
    ASSERT_TRUE(WaitUntil([&] { return Running(programs[0]) && Running(programs[1]) && Running(programs[2]); }));
    PathStore paths;
    paths.agentLaunchPath = ours.File("vpnagent.exe");
    RecordingEvents events;
    XVorPipeServerAgent endpoint(paths, events);
    XVorPipeServer idle(endpoint, paths, events);
    idle.Stop();  // never started: terminates and returns
    EXPECT_TRUE(WaitUntil([&] { return !Running(programs[0]); }));
    EXPECT_TRUE(Running(programs[1]));
    EXPECT_TRUE(Running(programs[2]));
    TerminateTestAgents();
    TerminateProcesses([](const PROCESSENTRY32W& entry) { return lstrcmpiW(entry.szExeFile, L"vpnagentx.exe") == 0; });
}

}  // namespace
