// The agent link's endpoint on real loopback sockets: who is admitted, packs and frames as
// the agent receives them, the reports it sends as events, the listener's port search.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "connection/agent_link_events.h"
#include "connection/link_candidates.h"
#include "connection/xvor_pipe_server_agent.h"
#include "foundation/base64.h"
#include "foundation/des_cipher.h"
#include "foundation/link_log.h"
#include "link/link_packs.h"
#include "model/path_store.h"
#include "tests/connection/link_peer.h"
#include "tests/connection/port_holder.h"
#include "tests/connection/test_folder.h"
#include "tests/connection/text_count.h"
#include "tests/connection/wait.h"

namespace {

// The "wrong token" stranger further down sends a text of the same 32 characters in length, so
// that case is refused for its content and not for its length.
constexpr char kToken[] = "5f1c0ffee5f1c0ffee5f1c0ffee5f1c0";

// Only `connected` is atomic, because the tests accept on a second thread. The vectors are plain:
// they are filled inside ReceiveFrame, on the thread that calls it. A test that receives on one
// thread and reads them on another meanwhile would need a lock here.
class RecordingEvents : public IAgentLinkEvents {
public:
    void OnAgentConnected() override { ++connected; }
    void OnAgentLost() override {}
    void OnAgentUnavailable() override {}
    void OnAgentStatus(const std::string& status) override { statuses.push_back(status); }
    void OnAgentTraffic(int64_t sent, int64_t received) override { traffic.push_back({sent, received}); }
    void OnAgentUrlRecord(std::unique_ptr<XUrlRecord> record) override { records.push_back(*record); }

    std::atomic<int> connected{0};
    std::vector<std::string> statuses;
    std::vector<std::pair<int64_t, int64_t>> traffic;
    std::vector<XUrlRecord> records;
};

// A server whose fields are all acceptable, so a test that spoils one of them knows what the
// refusal is about. Only the password varies between callers.
SServer MakeServer(const std::string& password) {
    SServer server;
    server.SetHost("127.0.0.1");
    server.SetPorts("18501,18502");
    server.SetSecret("chacha20-ietf-poly1305");
    server.SetStarosPassword(password);
    server.SetLocalPort("10801");
    server.SetValid(true);
    return server;
}

// Undoes BuildServerLine: Base64 first, then DES in CBC mode. A failure gives a marker text that
// matches no expected line, so it shows up in the comparison itself.
std::string DecodeLine(const std::string& encoded) {
    std::vector<unsigned char> cipher;
    std::vector<unsigned char> plain;
    if (!Base64Decode(encoded, cipher) || !DesDecryptCbc(cipher.data(), cipher.size(), plain)) return "<undecodable>";
    return std::string(plain.begin(), plain.end());
}

// Puts the payload's true size in front. Tests that need a false length call LinkPeer::Frame
// themselves.
std::string Framed(const std::string& payload) {
    return LinkPeer::Frame(payload, static_cast<int32_t>(payload.size()));
}

// Returns at once, so the thread's handle becomes signalled just as the handle of an ended process
// does.
DWORD WINAPI EndAtOnce(void*) { return 0; }

class LinkTest : public ::testing::Test {
protected:
    // The endpoint member is built before this body runs, when `paths` is still unfilled, so it
    // has to look its paths up later, when it is used. The conf starts with a port no search would
    // choose and a second key, which lets a test see one value replaced and the other kept.
    LinkTest() : folder("vexa-link") {
        paths.baseDir = folder.path;
        paths.agentConfPath = folder.File("vpnagent.conf");
        TestFolder::Write(paths.agentConfPath, "[General]\r\nlocalport = 1\r\nskip-proxy = *.local\r\n");
    }
    ~LinkTest() override { endpoint.CloseSockets(); }
    // Listener plus a connected peer that proved itself, accepted.
    void Connect(LinkPeer& peer) {
        // The order matters: the port is known once the listener exists, and the token must be
        // expected before a peer presents it. Accepting blocks, hence its own thread while this
        // one plays the agent.
        ASSERT_TRUE(endpoint.CreateListener());
        endpoint.ExpectToken(kToken);
        std::thread accepting([&] { EXPECT_EQ(AcceptForEver(), Outcome::Accepted); });
        ASSERT_TRUE(peer.ConnectAsAgent(endpoint.GetPort(), kToken));
        accepting.join();
        ASSERT_TRUE(endpoint.HasClient());
    }
    using Outcome = XVorPipeServerAgent::AcceptOutcome;
    // With no time limit, stop event or process handle, this returns when an agent is admitted or
    // when the sockets are closed from another thread.
    Outcome AcceptForEver() { return endpoint.AcceptClient(INFINITE, nullptr, nullptr); }
    // A missing key reads as an empty string, and a value longer than 255 characters is cut to fit
    // the buffer.
    std::string ConfValue(const char* key) {
        char value[256] = {};
        GetPrivateProfileStringA("General", key, "", value, sizeof value, paths.agentConfPath.c_str());
        return value;
    }
    // Reads the whole file anew on each call, so it can be polled while another thread is still
    // logging.
    std::string Log() { return TestFolder::Read(LinkLogPath(folder.path)); }

    // Declared before the endpoint, which refers to `paths` and `events`: members are destroyed in
    // reverse order, so the endpoint goes first.
    TestFolder folder;
    PathStore paths;
    RecordingEvents events;
    XVorPipeServerAgent endpoint{paths, events};
};

TEST(LinkServerLine, CarriesSixFieldsEnciphered) {
    EXPECT_EQ(DecodeLine(XVorPipeServerAgent::BuildServerLine(MakeServer("pw"), true)),
              "127.0.0.1 18501,18502 chacha20-ietf-poly1305 pw 10801 1");
    EXPECT_EQ(DecodeLine(XVorPipeServerAgent::BuildServerLine(MakeServer("pw"), false)),
              "127.0.0.1 18501,18502 chacha20-ietf-poly1305 pw 10801 0");
    const struct {
        const char* name;
        // A pointer to the setter lets each row spoil exactly one field.
        void (SServer::*set)(const std::string&);
        const char* value;
    } refused[] = {{"ports", &SServer::SetPorts, ""},
                   {"secret", &SServer::SetSecret, ""},
                   {"starospassword", &SServer::SetStarosPassword, ""},
                   {"host with a line break", &SServer::SetHost, "a.test\r\nb"}};
    for (const auto& field : refused) {
        // A fresh server for each row; otherwise a field spoiled by an earlier row could be the
        // cause of the refusal.
        SServer server = MakeServer("pw");
        (server.*field.set)(field.value);
        EXPECT_EQ(XVorPipeServerAgent::BuildServerLine(server, true), "") << field.name;
    }
    SServer zero = MakeServer("pw");
    // The length 3 is given because the literal alone would end at its zero byte and leave the
    // acceptable host "a".
    zero.SetHost(std::string("a\0b", 3));
    EXPECT_EQ(XVorPipeServerAgent::BuildServerLine(zero, true), "");
    // Too long for the encoder's buffers: refused rather than cut.
    EXPECT_EQ(XVorPipeServerAgent::BuildServerLine(MakeServer(std::string(400, 'x')), true), "");
}

// A local stranger on the link port gets nothing: not proving the token, it is closed
// unanswered and accepting goes on until the agent comes.
TEST_F(LinkTest, OnlyTheAgentWithItsTokenIsAdmitted) {
    ASSERT_TRUE(endpoint.CreateListener());
    endpoint.ExpectToken(kToken);
    XVorPipeServerAgent::AcceptOutcome outcome = XVorPipeServerAgent::AcceptOutcome::Failed;
    // A single call has to outlast the four strangers and then admit the agent. `outcome` needs no
    // lock because it is read after the join.
    std::thread accepting([&] { outcome = endpoint.AcceptClient(20000, nullptr, nullptr); });
    const struct {
        const char* what;
        std::string first;  // what the stranger sends before it listens
    } strangers[] = {
        {"silent", ""},
        {"wrong token", Framed(link::BuildHelloReport("0123456789abcdef0123456789abcdef"))},
        {"no hello", Framed(link::BuildStatusReport("running", true))},
        {"broken length", std::string("\xFF\xFF\xFF\xFF", 4)},
    };
    // Each row fails differently: no bytes at all, a well-formed hello with another token, a
    // well-formed frame that is not a hello, and four 0xFF bytes, which as a signed 32-bit length
    // are -1. The silent one is closed only when its time runs out, so this loop takes a while.
    for (const auto& stranger : strangers) {
        LinkPeer peer;
        ASSERT_TRUE(peer.Connect(endpoint.GetPort())) << stranger.what;
        if (!stranger.first.empty()) peer.SendRaw(stranger.first);
        EXPECT_EQ(peer.ReadBytes(1), "") << stranger.what << ": nothing comes back, the connection ends";
        EXPECT_FALSE(endpoint.HasClient()) << stranger.what;
    }
    LinkPeer agent;
    ASSERT_TRUE(agent.ConnectAsAgent(endpoint.GetPort(), kToken));
    accepting.join();
    EXPECT_EQ(outcome, XVorPipeServerAgent::AcceptOutcome::Accepted);
    // One event for five connections: a refused stranger raises none.
    EXPECT_EQ(events.connected.load(), 1);
    // The stop pack arriving at this peer proves that the admitted socket is the agent's and not a
    // stranger's.
    ASSERT_TRUE(endpoint.SendStop());
    EXPECT_EQ(agent.ReadFrame(), link::BuildStopPack());
    EXPECT_EQ(Occurrences(Log(), "refused a connection from port:"), 4u) << Log();

    // The token admits one connection only.
    endpoint.CloseClient();
    // ExpectToken is not called again, so the right token is presented after it has been used up.
    // The connection waits in the listener's queue until AcceptClient takes it, and the call then
    // runs to its limit.
    LinkPeer again;
    ASSERT_TRUE(again.ConnectAsAgent(endpoint.GetPort(), kToken));
    EXPECT_EQ(endpoint.AcceptClient(4000, nullptr, nullptr), XVorPipeServerAgent::AcceptOutcome::TimedOut);
    EXPECT_EQ(again.ReadBytes(1), "");
}

// Strangers that connect and say nothing, before the agent and all along, do not hold it
// up: it is admitted as soon as its hello is in, while they are still within their time.
// When more wait than may, the longest waiting are closed to make room.
TEST_F(LinkTest, SilentStrangersDoNotHoldTheAgentUp) {
    using Outcome = XVorPipeServerAgent::AcceptOutcome;
    const struct {
        const char* what;
        int first;        // silent connections before the agent
        bool keepComing;  // then one more every 50 ms until it is admitted
    } crowds[] = {
        {"a few first, more all along", 4, true},
        {"more than may wait at once", 2 * static_cast<int>(LinkCandidates::kMaxWaiting), false},
    };
    ASSERT_TRUE(endpoint.CreateListener());
    for (const auto& crowd : crowds) {
        // Starts the count of refusals at zero for this crowd; both crowds share one folder and
        // one listener.
        DeleteFileA(LinkLogPath(folder.path).c_str());
        endpoint.CloseClient();
        // The previous crowd's agent used up the token, so it must be set again before accepting.
        endpoint.ExpectToken(kToken);
        std::atomic<Outcome> outcome{Outcome::Failed};
        std::atomic<DWORD> admittedAt{0};
        std::thread accepting([&] {
            outcome = endpoint.AcceptClient(20000, nullptr, nullptr);
            // Taken on the accepting thread, so the joins below do not add to the measured time.
            admittedAt = GetTickCount();
        });
        std::mutex strangersLock;
        std::vector<std::unique_ptr<LinkPeer>> strangers;
        // Each peer stays in `strangers` until the end of the round, so that the crowd is still
        // there while the agent is being admitted.
        const auto addStranger = [&] {
            auto peer = std::make_unique<LinkPeer>();
            peer->Connect(endpoint.GetPort());
            std::lock_guard<std::mutex> guard(strangersLock);
            strangers.push_back(std::move(peer));
        };
        for (int i = 0; i < crowd.first; ++i) addStranger();
        std::atomic<bool> admitted{false};
        // For a crowd that does not keep coming, the loop condition is false at once and this
        // thread simply ends.
        std::thread more([&] {
            while (crowd.keepComing && !admitted) {
                addStranger();
                Sleep(50);
            }
        });
        Sleep(200);
        LinkPeer agent;
        EXPECT_TRUE(agent.Connect(endpoint.GetPort())) << crowd.what;
        // Taken after connecting and before the hello, so the figure covers only the time from
        // hello to admission.
        const DWORD helloAt = GetTickCount();
        EXPECT_TRUE(agent.SendHello(kToken)) << crowd.what;
        // Accepting is joined first because its end is what allows `admitted` to be set, and that
        // in turn ends the thread adding strangers. If the agent is not admitted, the 20 s limit
        // still brings the join to an end.
        accepting.join();
        admitted = true;
        more.join();

        EXPECT_EQ(outcome.load(), Outcome::Accepted) << crowd.what;
        // The difference is unsigned, so it stays right even if the tick count wraps to zero
        // between the two readings.
        EXPECT_LT(admittedAt - helloAt, 1000u) << crowd.what;
        std::printf("[ figure ] %s (%zu strangers): admitted %lu ms after its hello\n", crowd.what,
                    strangers.size(), admittedAt - helloAt);
        const size_t refused = Occurrences(Log(), "refused a connection from port:");
        if (crowd.keepComing) EXPECT_EQ(refused, 0u) << crowd.what << ": none had run out of time yet\n" << Log();
        else EXPECT_GT(refused, 0u) << crowd.what << ": the longest waiting made room";
        // The agent is the one connected.
        ASSERT_TRUE(endpoint.SendStop()) << crowd.what;
        EXPECT_EQ(agent.ReadFrame(), link::BuildStopPack()) << crowd.what;
    }
}

// The three endings differ in what they leave behind: a time-out and the agent's end keep the
// listener for another try, while a stop closes it.
TEST_F(LinkTest, AcceptEndsOnTimeOutStopOrTheAgentsEnd) {
    ASSERT_TRUE(endpoint.CreateListener());
    endpoint.ExpectToken(kToken);
    EXPECT_EQ(endpoint.AcceptClient(300, nullptr, nullptr), XVorPipeServerAgent::AcceptOutcome::TimedOut);
    EXPECT_TRUE(endpoint.HasListener());
    // A process that has ended (here a thread's handle stands for it).
    HANDLE ended = CreateThread(nullptr, 0, &EndAtOnce, nullptr, 0, nullptr);
    // Waits until the thread has really ended, so that AcceptClient finds the handle already
    // signalled.
    WaitForSingleObject(ended, 5000);
    EXPECT_EQ(endpoint.AcceptClient(10000, nullptr, ended), XVorPipeServerAgent::AcceptOutcome::AgentGone);
    CloseHandle(ended);
    EXPECT_TRUE(endpoint.HasListener());
    // Manual reset and signalled from the start: the stop is already pending when the call begins.
    HANDLE stop = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(endpoint.AcceptClient(10000, stop, nullptr), XVorPipeServerAgent::AcceptOutcome::Failed);
    CloseHandle(stop);
    EXPECT_FALSE(endpoint.HasListener());
}

TEST_F(LinkTest, StopPackIsOneSixtyByteFrame) {
    EXPECT_FALSE(endpoint.SendStop());  // nobody connected
    LinkPeer peer;
    Connect(peer);
    ASSERT_TRUE(endpoint.SendStop());
    // 60 bytes are a 4-byte length and a 56-byte payload. The length goes low byte first, so 56,
    // or 0x38, is followed by three zero bytes.
    const std::string frame = peer.ReadBytes(60);
    ASSERT_EQ(frame.size(), 60u);
    EXPECT_EQ(frame.substr(0, 4), std::string("\x38\x00\x00\x00", 4));
    EXPECT_EQ(frame.substr(4), link::BuildStopPack());
}

TEST_F(LinkTest, ServerPackCarriesTheLineAndItsMode) {
    LinkPeer peer;
    Connect(peer);
    const std::string prefix = "{\"Flag\":\"xvorpipepack\",\"Packtype\":\"1\",\"Packcontent\":\"";
    for (bool ruleMode : {false, true}) {
        ASSERT_TRUE(endpoint.SendServerConfig(MakeServer("first"), ruleMode));
        const std::string payload = peer.ReadFrame();
        // An assertion, because the substr below relies on the payload being at least as long as
        // the prefix.
        ASSERT_EQ(payload.compare(0, prefix.size(), prefix), 0) << payload;
        // What lies between the prefix and the closing quote and brace is the encoded line, hence
        // the 2 taken off the length.
        EXPECT_EQ(DecodeLine(payload.substr(prefix.size(), payload.size() - prefix.size() - 2)),
                  std::string("127.0.0.1 18501,18502 chacha20-ietf-poly1305 first 10801 ") + (ruleMode ? "1" : "0"));
    }
    // An empty password has no line: nothing is sent.
    EXPECT_FALSE(endpoint.SendServerConfig(MakeServer(""), true));
    // Waits 300 ms for a frame that must not come; the return value alone would not show that
    // nothing was sent.
    EXPECT_TRUE(peer.ReadFrameWithin(300).empty());
}

TEST_F(LinkTest, ReceivedFramesReachTheEvents) {
    LinkPeer peer;
    Connect(peer);
    ASSERT_TRUE(peer.SendFrame(link::BuildStatusReport("running", true)));
    // The event is raised before ReceiveFrame returns, on this same thread, so the result can be
    // checked right away.
    ASSERT_TRUE(endpoint.ReceiveFrame());
    EXPECT_EQ(events.statuses, std::vector<std::string>{"running"});
    // A payload split over several sends is read whole.
    const std::string frame = Framed(link::BuildTrafficReport(100, 2000));
    // The first part holds the 4 length bytes and 6 bytes of payload, so the break falls inside
    // the payload. The rest must come from another thread, since ReceiveFrame blocks this one
    // until it has everything.
    ASSERT_TRUE(peer.SendRaw(frame.substr(0, 10)));
    std::thread rest([&] {
        Sleep(50);
        peer.SendRaw(frame.substr(10));
    });
    ASSERT_TRUE(endpoint.ReceiveFrame());
    rest.join();
    ASSERT_EQ(events.traffic.size(), 1u);
    EXPECT_EQ(events.traffic[0], (std::pair<int64_t, int64_t>{100, 2000}));
    // Records, in order, with their five texts.
    ASSERT_TRUE(peer.SendFrame(link::BuildUrlRecordPack({{"GET", "a.test", "/x", "http", "ua"}, {"CONNECT", "b.test", "", "", ""}})));
    ASSERT_TRUE(endpoint.ReceiveFrame());
    // One frame held both records; each is handed over by its own call.
    ASSERT_EQ(events.records.size(), 2u);
    EXPECT_EQ(events.records[0].method, "GET");
    EXPECT_EQ(events.records[0].host, "a.test");
    EXPECT_EQ(events.records[0].url, "/x");
    EXPECT_EQ(events.records[0].protocol, "http");
    EXPECT_EQ(events.records[0].userAgent, "ua");
    EXPECT_EQ(events.records[1].host, "b.test");
    // The peer closing midway through a payload: false, sockets left to the caller.
    ASSERT_TRUE(peer.SendRaw(LinkPeer::Frame("", 50) + "{\"Ty"));
    // The length promised 50 bytes and only 4 have been sent, so the receive is left waiting for
    // 46 that the close cuts off.
    peer.Close();
    EXPECT_FALSE(endpoint.ReceiveFrame());
    EXPECT_TRUE(endpoint.HasListener());
}

TEST_F(LinkTest, BadLengthClosesBothSocketsAndResetsThePort) {
    // 0 and -1 lie below the accepted range, and the last value is one past its upper end. Each
    // round needs a whole new Connect because the round before closed the listener too.
    for (int32_t length : {0, -1, link::kMaxFrameLength + 1}) {
        LinkPeer peer;
        Connect(peer);
        ASSERT_TRUE(peer.SendRaw(LinkPeer::Frame("", length)));
        EXPECT_FALSE(endpoint.ReceiveFrame()) << length;
        EXPECT_FALSE(endpoint.HasListener()) << length;
        EXPECT_FALSE(endpoint.HasClient()) << length;
        // With the port back at its first value, the next CreateListener searches from the start
        // again.
        EXPECT_EQ(endpoint.GetPort(), XVorPipeServerAgent::kFirstPort) << length;
    }
}

TEST_F(LinkTest, ListenerSkipsTakenPortsAndWritesTheOneItGot) {
    // Takes 49152 and 49153, the two ports whose failures are looked for in the log below.
    const PortHolder held(XVorPipeServerAgent::kFirstPort, 2);
    ASSERT_TRUE(endpoint.CreateListener());
    const int port = endpoint.GetPort();
    // At least, not exactly, 49154: another program on the machine may hold that one as well.
    EXPECT_GE(port, XVorPipeServerAgent::kFirstPort + 2);
    EXPECT_EQ(ConfValue("localport"), std::to_string(port));
    EXPECT_EQ(ConfValue("skip-proxy"), "*.local");
    const std::string log = Log();
    EXPECT_NE(log.find("  bind failed errorcode:"), std::string::npos) << log;
    EXPECT_NE(log.find(" port:49152\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" port:49153\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  bind ok  port:" + std::to_string(port) + "\r\n"), std::string::npos) << log;
    endpoint.CloseSockets();
}

// With many ports taken the search would go on for many seconds, a pause after each: a
// stop, or a close from another thread, ends it at once, with no listener.
TEST_F(LinkTest, AStopOrACloseEndsThePortSearch) {
    // 300 ports in 30 s means a pause of about 100 ms after each failed bind.
    constexpr int kTaken = 300;  // 30 s of searching
    const PortHolder held(XVorPipeServerAgent::kFirstPort, kTaken);
    // Manual reset, so once set it stays set until the ResetEvent at the end of the round.
    UniqueKernelHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const struct {
        const char* what;
        std::function<void()> end;
    } endings[] = {
        {"stop event", [&] { SetEvent(stop.Get()); }},
        {"close", [&] { endpoint.CloseSockets(); }},
    };
    for (const auto& ending : endings) {
        DeleteFileA(LinkLogPath(folder.path).c_str());
        std::atomic<bool> searching{true};
        bool created = true;
        std::thread search([&] {
            created = endpoint.CreateListener(stop.Get());
            searching = false;
        });
        // Three failures in the log show that the search is under way, so the ending meets it in
        // the middle and not before its start.
        ASSERT_TRUE(WaitUntil([&] { return Occurrences(Log(), "bind failed") >= 3; })) << ending.what;
        const DWORD endedAt = GetTickCount();
        ending.end();
        // The 5 s allowed here are far less than the 30 s of a full search, so a search that
        // ignored the ending would fail this.
        const bool ended = WaitUntil([&] { return !searching; }, 5000);
        const DWORD tookMs = GetTickCount() - endedAt;
        search.join();
        EXPECT_TRUE(ended) << ending.what;
        EXPECT_FALSE(created) << ending.what;
        EXPECT_FALSE(endpoint.HasListener()) << ending.what;
        EXPECT_EQ(endpoint.GetPort(), XVorPipeServerAgent::kFirstPort) << ending.what;
        const std::string log = Log();
        EXPECT_LT(Occurrences(log, "bind failed"), static_cast<size_t>(kTaken)) << ending.what;
        EXPECT_EQ(Occurrences(log, "bind ok"), 0u) << ending.what;
        std::printf("[ figure ] port search ended by %s in %lu ms\n", ending.what, tookMs);
        // Left set, the event would end the next round's search at once, before its own ending was
        // tried.
        ResetEvent(stop.Get());
    }
}

// A close from another thread wakes a receive blocked on the agent's connection at once;
// sends after it fail, with nothing sent, and the agent sees the link end.
TEST_F(LinkTest, ClosingWakesABlockedReceive) {
    const struct {
        const char* what;
        void (XVorPipeServerAgent::*close)();
    } closes[] = {{"the agent's connection", &XVorPipeServerAgent::CloseClient},
                  {"both sockets", &XVorPipeServerAgent::CloseSockets}};
    for (const auto& close : closes) {
        LinkPeer peer;
        // CloseClient leaves the listener open, so in the second round this calls CreateListener
        // while one still exists, and that must succeed too.
        Connect(peer);
        std::atomic<bool> returned{false};
        bool received = true;
        std::thread receiving([&] {
            received = endpoint.ReceiveFrame();
            returned = true;
        });
        // Gives the receive time to block; the close would otherwise come before there was
        // anything to wake.
        Sleep(200);
        EXPECT_FALSE(returned) << close.what << ": nothing came, the receive waits";
        (endpoint.*close.close)();
        EXPECT_TRUE(WaitUntil([&] { return returned.load(); }, 5000)) << close.what;
        receiving.join();
        EXPECT_FALSE(received) << close.what;
        EXPECT_FALSE(endpoint.SendStop()) << close.what;
        EXPECT_TRUE(peer.ClosedWithin(5000)) << close.what;
    }
}

// Sends racing a close never reach a socket made right after it, even one that takes the
// closed socket's handle value: a call holds its socket until it returns.
TEST_F(LinkTest, SendsRacingACloseNeverReachAnotherSocket) {
    // Connections of someone else's, made just after each close.
    LinkPeer keepWinsock;
    UniqueSocket bystanderListener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // The port in `address` is zero, so the system picks a free one. getsockname then writes it
    // back into `address`, which the connects below use.
    ASSERT_EQ(bind(bystanderListener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(bystanderListener.Get(), 16), 0);
    getsockname(bystanderListener.Get(), reinterpret_cast<sockaddr*>(&address), &length);

    ASSERT_TRUE(endpoint.CreateListener());
    std::atomic<bool> done{false};
    std::vector<std::thread> senders;
    // These threads send without pause through all the rounds, also while no agent is connected,
    // when SendStop just returns false.
    for (int i = 0; i < 3; ++i)
        senders.emplace_back([&] {
            while (!done) endpoint.SendStop();
        });
    size_t strayBytes = 0;
    int rounds = 0;
    for (; rounds < 150 && strayBytes == 0; ++rounds) {
        endpoint.ExpectToken(kToken);
        LinkPeer peer;
        std::thread accepting([&] { endpoint.AcceptClient(5000, nullptr, nullptr); });
        const bool connected = peer.ConnectAsAgent(endpoint.GetPort(), kToken);
        accepting.join();
        if (!connected || !endpoint.HasClient()) {
            // Records the failure and leaves the loop instead of asserting: returning from here
            // would skip the code that stops and joins the senders.
            ADD_FAILURE() << "round " << rounds << (connected ? ": not admitted" : ": could not connect");
            break;
        }
        // Read as the agent reads, so that sends do not wait for room.
        std::thread draining([&] {
            // An empty read means that the link has ended, so CloseClient below is what lets this
            // thread finish.
            while (!peer.ReadBytes(4096).empty()) {
            }
        });
        Sleep(1);
        endpoint.CloseClient();
        // Eight sockets, four pairs, are opened straight after the close, so that one of them is
        // likely to be given the handle value just freed.
        std::vector<UniqueSocket> bystanders;
        for (int i = 0; i < 4; ++i) {
            UniqueSocket dialing(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
            connect(dialing.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
            bystanders.emplace_back(accept(bystanderListener.Get(), nullptr, nullptr));
            // Both ends are kept, because bytes wrongly sent through one end turn up at the other.
            bystanders.push_back(std::move(dialing));
        }
        // Gives stray bytes time to arrive before they are counted.
        Sleep(5);
        for (const UniqueSocket& bystander : bystanders) {
            u_long waiting = 0;
            // Asks how many bytes are waiting without reading them. Nobody writes to these
            // connections on purpose, so a single byte is a failure.
            ioctlsocket(bystander.Get(), FIONREAD, &waiting);
            strayBytes += waiting;
        }
        draining.join();
    }
    done = true;
    for (std::thread& sender : senders) sender.join();
    // A break or an early stray byte leaves fewer than 150 rounds, so a run cut short cannot pass
    // as a success.
    EXPECT_EQ(rounds, 150) << Log();
    EXPECT_EQ(strayBytes, 0u) << "in round " << rounds;
}

TEST_F(LinkTest, ClosingWakesABlockedAccept) {
    ASSERT_TRUE(endpoint.CreateListener());
    bool accepted = true;
    // No token is expected here: the call blocks for want of a connection, and only the close can
    // end it.
    std::thread waiting([&] { accepted = AcceptForEver() == Outcome::Accepted; });
    Sleep(200);
    endpoint.CloseSockets();
    waiting.join();
    EXPECT_FALSE(accepted);
    // A close from another thread is logged as one accept error, so the wait ends once and is not
    // retried on the closed socket.
    EXPECT_EQ(Occurrences(Log(), "  accept errorcode:"), 1u);
}

}  // namespace
