// The agent link thread with the real agent program, written out from this program's
// resources and started under Wine, a real ss-server (loopback ACL) behind it and the
// development service as the page fetched through it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "connection/agent_files.h"
#include "connection/agent_listeners.h"
#include "foundation/link_log.h"
#include "connection/xvor_pipe_server.h"
#include "model/path_store.h"
#include "tests/connection/agent_harness.h"
#include "tests/connection/test_folder.h"
#include "tests/connection/wait.h"

using namespace agent_harness;

namespace {

// One object stands in for both listener interfaces and just counts or stores what it is told. The
// test thread polls these members while the link is still reporting, so the counters are atomic
// and the vector, which atomics cannot cover, has its own mutex.
class RecordingListeners : public IAgentStateListener, public IAgentReportListener {
public:
    void BeginConnectionCheck() override { ++checks; }
    void SetConnectedState() override { ++connected; }
    void Reset() override { ++resets; }
    void OnTraffic(int64_t sent, int64_t received) override {
        sentTotal += sent;
        receivedTotal += received;
    }
    // Only the host is kept; the record is owned by the parameter and freed on return.
    void ReportUrlRecord(std::unique_ptr<XUrlRecord> record) override {
        std::lock_guard<std::mutex> guard(lock);
        hosts.push_back(record->host);
    }

    std::atomic<int> checks{0};
    std::atomic<int> connected{0};
    std::atomic<int> resets{0};
    std::atomic<int64_t> sentTotal{0};
    std::atomic<int64_t> receivedTotal{0};
    std::mutex lock;
    std::vector<std::string> hosts;
};

// Sees every status report whole, the routing mode included.
class ObservedServer : public XVorPipeServer {
public:
    using XVorPipeServer::XVorPipeServer;
    // The report is stored before the base class acts on it, because the tests wait for a listener
    // counter and then call Reports().back(), which needs a non-empty list. The guard's scope ends
    // before the base call, so the lock is not held while listeners run.
    bool OnData(const char* data, size_t length) override {
        std::string text(data, length);
        if (text.find("\"Type\":\"status") != std::string::npos) {
            std::lock_guard<std::mutex> guard(lock);
            statusReports.push_back(text);
        }
        return XVorPipeServer::OnData(data, length);
    }
    // Returns a copy taken under the lock, so a caller can search it while further reports arrive.
    std::vector<std::string> Reports() {
        std::lock_guard<std::mutex> guard(lock);
        return statusReports;
    }

private:
    std::mutex lock;
    std::vector<std::string> statusReports;
};

class AgentLinkTest : public ::testing::Test {
protected:
    AgentLinkTest() : folder("vexa-agent") {
        paths.baseDir = folder.path;
        paths.agentLaunchPath = folder.File("vpnagent.exe");
        paths.agentConfPath = folder.File("vpnagent.conf");
    }
    void SetUp() override {
        // An agent left from an earlier run would keep its program file from being overwritten and
        // would spoil the process counts.
        KillAgentProcesses();
        ASSERT_TRUE(WriteAgentFiles(paths));
        server.SetListeners(&listeners, &listeners);
    }
    // Runs after a failed assertion too, so the link is stopped in each case. The count comes
    // after Stop because Stop must end the agent process as well as the thread.
    void TearDown() override {
        server.Stop();
        EXPECT_EQ(CountAgentProcesses(), 0);
    }

    TestFolder folder;
    PathStore paths;
    RecordingListeners listeners;
    ObservedServer server{paths};
};

TEST(AgentFiles, ResourcesAreWrittenWholeAndRewritten) {
    TestFolder folder("vexa-files");
    PathStore paths;
    paths.agentLaunchPath = folder.File("vpnagent.exe");
    paths.agentConfPath = folder.File("vpnagent.conf");
    ASSERT_TRUE(WriteAgentFiles(paths));
    const std::string program = TestFolder::Read(paths.agentLaunchPath);
    // The expected size comes from the resource embedded in this test program, so a truncated
    // write shows as a difference.
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(kAgentProgramResourceId), L"FILE");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(program.size(), SizeofResource(nullptr, resource));
    // "MZ" opens every Windows executable.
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
    ASSERT_TRUE(WaitUntil([&] { return server.HasClient(); })) << TestFolder::Read(LinkLogPath(folder.path));
    char port[16] = {};
    // Reads back the port the agent is told to connect to. The default is empty, so a missing key
    // fails the comparison below.
    GetPrivateProfileStringA("General", "localport", "", port, sizeof port, paths.agentConfPath.c_str());
    EXPECT_EQ(std::string(port), std::to_string(server.GetPort()));

    ASSERT_TRUE(server.SendServerConfig(FixtureServer(), false));
    // The fixture's check flag defaults to "0", which leads straight to the connected state; with
    // "1", as in the next test, a connection check begins instead.
    ASSERT_TRUE(WaitUntil([&] { return listeners.connected.load() == 1; }));
    EXPECT_EQ(listeners.checks.load(), 0);
    EXPECT_NE(server.Reports().back().find("\"PacMode\":\"0\""), std::string::npos) << server.Reports().back();

    // Global mode: the page on loopback goes through the ss-server.
    const std::string page = ProxiedGet(kLocalPort, "http://127.0.0.1:18000/probe.html", "127.0.0.1:18000");
    EXPECT_NE(page.find("200"), std::string::npos) << page;
    // Traffic and URL records arrive apart from the page itself, so they are waited for rather
    // than read once.
    ASSERT_TRUE(WaitUntil([&] { return listeners.receivedTotal.load() > 0 && listeners.sentTotal.load() > 0; }));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(listeners.lock);
        return !listeners.hosts.empty();
    }));

    // The stop pack: the agent reports "stopping".
    ASSERT_TRUE(server.SendStop());
    ASSERT_TRUE(WaitUntil([&] { return listeners.resets.load() == 1; }));
}

TEST_F(AgentLinkTest, ARestartedAgentGetsTheServerAgainInRuleMode) {
    server.Start();
    ASSERT_TRUE(WaitUntil([&] { return server.HasClient(); }));
    ASSERT_TRUE(server.SendServerConfig(FixtureServer("1"), false));
    ASSERT_TRUE(WaitUntil([&] { return listeners.checks.load() == 1; }));

    // The agent dies: the thread starts it again and resends the server, mode flag "1".
    KillAgentProcesses();
    // The count reaches 2 from one check for the first agent and one for the resent server. The
    // longer limit leaves room for a new process to start, connect and be configured.
    ASSERT_TRUE(WaitUntil([&] { return listeners.checks.load() == 2; }, 30000));
    // The server was sent with false, which the previous test sees reported as "0"; the resend is
    // what turns it to "1".
    EXPECT_NE(server.Reports().back().find("\"PacMode\":\"1\""), std::string::npos) << server.Reports().back();
    EXPECT_EQ(CountAgentProcesses(), 1);

    // After a stop pack nothing is resent to the next agent.
    ASSERT_TRUE(server.SendStop());
    // The stop must have been handled before the agent is killed, or its death would look like the
    // crash above and the server would be resent.
    ASSERT_TRUE(WaitUntil([&] { return listeners.resets.load() == 1; }));
    KillAgentProcesses();
    ASSERT_TRUE(WaitUntil([&] { return server.HasClient(); }, 30000));
    // An absence cannot be waited for, so a resend gets this long to show itself before the counts
    // are checked.
    Sleep(1500);
    EXPECT_EQ(listeners.checks.load(), 2);
    EXPECT_EQ(listeners.connected.load(), 0);
}

TEST_F(AgentLinkTest, StopEndsAWaitingThreadAndTheAgent) {
    // No program to start: the thread waits in accept for ever.
    DeleteFileA(paths.agentLaunchPath.c_str());
    server.Start();
    ASSERT_TRUE(WaitUntil([&] { return server.HasListener(); }));
    // The listener exists slightly before the thread blocks on it; the pause lets it get into
    // accept.
    Sleep(200);
    server.Stop();
    EXPECT_FALSE(server.HasListener());
    EXPECT_EQ(server.GetPort(), XVorPipeServerAgent::kFirstPort);
    const std::string log = TestFolder::Read(LinkLogPath(folder.path));
    size_t accepts = 0;
    for (size_t at = log.find("accept errorcode:"); at != std::string::npos; at = log.find("accept errorcode:", at + 1))
        ++accepts;
    // Stopping breaks the blocked accept once. A thread that went round again on the closed
    // listener would log more than one line.
    EXPECT_EQ(accepts, 1u) << log;
}

TEST(AgentProcesses, OnlyTheAgentsImageNamesAreTerminated) {
    TestFolder folder("vexa-names");
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string sleeper = self;
    sleeper = sleeper.substr(0, sleeper.find_last_of('\\') + 1) + "connection_test_sleeper.exe";
    // The first name differs from the agent's in case alone and must match; the second has one
    // letter more and must not, which rules out prefix matching.
    const char* names[] = {"VpnAgent.EXE", "vpnagentx.exe"};
    for (const char* name : names) {
        ASSERT_TRUE(CopyFileA(sleeper.c_str(), folder.File(name).c_str(), FALSE)) << name;
        ASSERT_TRUE(StartHiddenProcess(folder.File(name), folder.path)) << name;
    }
    auto running = [](const wchar_t* name) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        // Process32FirstW fails unless the size is set beforehand.
        entry.dwSize = sizeof entry;
        bool found = false;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            found = found || lstrcmpiW(entry.szExeFile, name) == 0;
        CloseHandle(snapshot);
        return found;
    };
    // Both must be seen running first, otherwise the later disappearance of one would prove
    // nothing.
    ASSERT_TRUE(WaitUntil([&] { return running(L"VpnAgent.EXE") && running(L"vpnagentx.exe"); }));
    XVorPipeServer idle(PathStore{});
    idle.Stop();  // never started: terminates and returns
    EXPECT_TRUE(WaitUntil([&] { return !running(L"VpnAgent.EXE"); }));
    EXPECT_TRUE(running(L"vpnagentx.exe"));
    // Ours to end.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, L"vpnagentx.exe") != 0) continue;
        // SYNCHRONIZE is needed for the wait below, which holds on until the process is gone and
        // its program file can be deleted.
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
}

}  // namespace
