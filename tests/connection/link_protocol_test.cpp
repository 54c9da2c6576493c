// The agent link's endpoint on real loopback sockets: packs and frames as the agent
// receives them, the reports it sends as they are read, the listener's port search.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/link_log.h"
#include "connection/xvor_pipe_protocol.h"
#include "connection/xvor_pipe_server_agent.h"
#include "foundation/base64.h"
#include "foundation/des_cipher.h"
#include "model/path_store.h"
#include "tests/connection/link_peer.h"
#include "tests/connection/test_folder.h"

namespace {

// Replaces the three report hooks with ones that append to vectors, so a test can check what was
// reported and in what order. Reports come in by two ways: Feed hands a payload straight to OnData
// with no socket, and ReceiveFrame reads one from a connected peer. The tests read the vectors on
// the thread that made the call, once it has returned, so there is no lock.
class RecordingEndpoint : public XVorPipeServerAgent {
public:
    using XVorPipeServerAgent::XVorPipeServerAgent;
    void OnStatus(const std::string& status) override { statuses.push_back(status); }
    void OnTraffic(int64_t sent, int64_t received) override { traffic.push_back({sent, received}); }
    // The record is copied because the unique_ptr frees the original when the hook returns.
    void OnUrlRecord(std::unique_ptr<XUrlRecord> record) override { records.push_back(*record); }
    // The size is passed along with the pointer, so a zero byte inside a payload reaches OnData
    // instead of cutting the text here.
    bool Feed(const std::string& payload) { return OnData(payload.data(), payload.size()); }

    std::vector<std::string> statuses;
    std::vector<std::pair<int64_t, int64_t>> traffic;
    std::vector<XUrlRecord> records;
};

// A server with each field of the configuration line filled in. The password is left to the caller
// because the tests vary it: a normal one, an empty one, and one of 400 characters that must be
// refused.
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

// Undoes the encoding of a server line in reverse order: Base64 first, then DES in CBC mode. A
// failure of either step returns a marker text that equals no expected line, so it shows up in the
// comparison.
std::string DecodeLine(const std::string& encoded) {
    std::vector<unsigned char> cipher;
    std::vector<unsigned char> plain;
    if (!Base64Decode(encoded, cipher) || !DesDecryptCbc(cipher.data(), cipher.size(), plain)) return "<undecodable>";
    return std::string(plain.begin(), plain.end());
}

class LinkTest : public ::testing::Test {
protected:
    LinkTest() : folder("vexa-link") {
        paths.baseDir = folder.path;
        paths.agentConfPath = folder.File("vpnagent.conf");
        // The seed values matter to the listener test: localport starts at 1 and must be replaced
        // by the port obtained, while skip-proxy must survive that write.
        TestFolder::Write(paths.agentConfPath, "[General]\r\nlocalport = 1\r\nskip-proxy = *.local\r\n");
    }
    // Listener plus a connected peer, accepted.
    void Connect(RecordingEndpoint& endpoint, LinkPeer& peer) {
        // The listener has to exist first, because GetPort tells the peer where to connect.
        // AcceptClient then waits on a second thread while this one connects, and the join makes
        // sure the accept has finished before HasClient is asked.
        ASSERT_TRUE(endpoint.CreateListener());
        std::thread accepting([&] { EXPECT_TRUE(endpoint.AcceptClient()); });
        ASSERT_TRUE(peer.Connect(endpoint.GetPort()));
        accepting.join();
        ASSERT_TRUE(endpoint.HasClient());
    }
    // Reads the file back through the Windows profile API. A missing key gives an empty string,
    // and a value is cut at 255 characters.
    std::string ConfValue(const char* key) {
        char value[256] = {};
        GetPrivateProfileStringA("General", key, "", value, sizeof value, paths.agentConfPath.c_str());
        return value;
    }

    TestFolder folder;
    PathStore paths;
};

TEST(LinkPacks, PayloadsAreTheFixedTexts) {
    EXPECT_EQ(XVorPipeProtocol::BuildStopPack(), "{\"Flag\":\"xvorpipepack\",\"Packtype\":\"0\",\"Packcontent\":\"1\"}");
    // 56 is 0x38, the length that StopPackIsOneSixtyByteFrame expects at the front of the frame.
    EXPECT_EQ(XVorPipeProtocol::BuildStopPack().size(), 56u);
    EXPECT_EQ(XVorPipeProtocol::BuildPacModePack(false),
              "{\"Flag\":\"xvorpipepack\",\"Packtype\":\"2\",\"Packcontent\":\"0\"}");
    EXPECT_EQ(XVorPipeProtocol::BuildServerPack("QUJD"),
              "{\"Flag\":\"xvorpipepack\",\"Packtype\":\"1\",\"Packcontent\":\"QUJD\"}");
}

TEST(LinkPacks, ServerLineCarriesSixFieldsEnciphered) {
    EXPECT_EQ(DecodeLine(XVorPipeServerAgent::BuildServerLine(MakeServer("pw"), true)),
              "127.0.0.1 18501,18502 chacha20-ietf-poly1305 pw 10801 1");
    EXPECT_EQ(DecodeLine(XVorPipeServerAgent::BuildServerLine(MakeServer("pw"), false)),
              "127.0.0.1 18501,18502 chacha20-ietf-poly1305 pw 10801 0");
    // Pairs a field name with its setter. Each round starts from a complete server and blanks one
    // field, so an empty line can only come from that field; the name goes into the failure
    // message.
    const struct {
        const char* name;
        void (SServer::*set)(const std::string&);
    } required[] = {{"ports", &SServer::SetPorts}, {"secret", &SServer::SetSecret},
                    {"starospassword", &SServer::SetStarosPassword}};
    for (const auto& field : required) {
        SServer server = MakeServer("pw");
        (server.*field.set)("");
        EXPECT_EQ(XVorPipeServerAgent::BuildServerLine(server, true), "") << field.name;
    }
    // Too long for the encoder's buffers: refused rather than cut.
    EXPECT_EQ(XVorPipeServerAgent::BuildServerLine(MakeServer(std::string(400, 'x')), true), "");
}

TEST(LinkReports, ParsersAcceptOnlyTheirType) {
    int64_t sent = 0;
    int64_t received = 0;
    // Fractions are cut towards zero, so 1.9 becomes 1, and a negative count is passed on as it
    // is.
    ASSERT_TRUE(XVorPipeProtocol::ParseTraffic("{\"Type\":\"traffic\",\"SendTraffic\":1.9,\"RecvTraffic\":-5}", sent,
                                               received));
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(received, -5);
    EXPECT_FALSE(XVorPipeProtocol::ParseTraffic("{\"Type\":\"status\"}", sent, received));
    EXPECT_FALSE(XVorPipeProtocol::ParseTraffic("not json", sent, received));
    std::string status;
    std::string mode;
    ASSERT_TRUE(XVorPipeProtocol::ParseStatus("{\"Type\":\"status\",\"Status\":\"running\",\"PacMode\":\"1\"}", status,
                                              mode));
    EXPECT_EQ(status, "running");
    EXPECT_EQ(mode, "1");
    // "statusx" begins with "status", so this fails if the type is ever matched by prefix instead
    // of as a whole.
    EXPECT_FALSE(XVorPipeProtocol::ParseStatus("{\"Type\":\"statusx\",\"Status\":\"running\"}", status, mode));
}

TEST_F(LinkTest, DispatchFollowsTheReportRules) {
    RecordingEndpoint endpoint(paths);
    // Two packs back to back: the status and an empty record list.
    endpoint.Feed("{\"Packtype\":\"0\",\"Status\":\"running\",\"PacMode\":\"1\"}{\"Packtype\":\"1\",\"Records\":[]}");
    EXPECT_EQ(endpoint.statuses, std::vector<std::string>{"running"});
    EXPECT_TRUE(endpoint.records.empty());
    // With a comma between them the first piece no longer ends with "}".
    endpoint.statuses.clear();
    endpoint.Feed("{\"Packtype\":\"0\",\"Status\":\"running\"},{\"Packtype\":\"0\",\"Status\":\"stopping\"}");
    EXPECT_EQ(endpoint.statuses, std::vector<std::string>{"stopping"});
    // A blank after the colon: neither a traffic report nor a pack.
    endpoint.Feed("{\"Type\": \"traffic\",\"SendTraffic\":5,\"RecvTraffic\":5}");
    // A longer type: ignored, and not searched for packs.
    endpoint.Feed("{\"Type\":\"trafficx\",\"SendTraffic\":5,\"X\":{\"Packtype\":\"0\",\"Status\":\"running\"}}");
    EXPECT_TRUE(endpoint.traffic.empty());
    // The one status is still "stopping" from the step before: the "running" nested inside the
    // longer type was not reported.
    EXPECT_EQ(endpoint.statuses.size(), 1u);
    endpoint.Feed("{\"Type\":\"traffic\",\"SendTraffic\":1.9,\"RecvTraffic\":-5}");
    ASSERT_EQ(endpoint.traffic.size(), 1u);
    EXPECT_EQ(endpoint.traffic[0], (std::pair<int64_t, int64_t>{1, -5}));
    // Records, in order, with their five texts; a zero byte ends the text.
    std::string records =
        "{\"Packtype\":\"1\",\"Records\":[{\"Method\":\"GET\",\"Host\":\"a.test\",\"Url\":\"/x\",\"Protocal\":\"http\","
        "\"Agent\":\"ua\"},{\"Method\":\"CONNECT\",\"Host\":\"b.test\"}]}";
    // The zero byte is added as a one-character string because a literal converted to std::string
    // would end at it. The status pack after it must stay unread, which the unchanged count of
    // statuses confirms below.
    records += std::string(1, '\0') + "{\"Packtype\":\"0\",\"Status\":\"x\"}";
    endpoint.Feed(records);
    ASSERT_EQ(endpoint.records.size(), 2u);
    EXPECT_EQ(endpoint.records[0].method, "GET");
    EXPECT_EQ(endpoint.records[0].host, "a.test");
    EXPECT_EQ(endpoint.records[0].url, "/x");
    EXPECT_EQ(endpoint.records[0].protocol, "http");
    EXPECT_EQ(endpoint.records[0].userAgent, "ua");
    EXPECT_EQ(endpoint.records[1].host, "b.test");
    EXPECT_EQ(endpoint.statuses.size(), 1u);
    // A piece that is not JSON drops the rest of the frame.
    endpoint.Feed("{\"Packtype\":\"0\",\"Status\"::}{\"Packtype\":\"0\",\"Status\":\"late\"}");
    // The second piece would be valid alone, yet "late" is not reported, because reading stops at
    // the broken piece before it.
    EXPECT_EQ(endpoint.statuses.size(), 1u);
}

TEST_F(LinkTest, StopPackIsOneSixtyByteFrame) {
    RecordingEndpoint endpoint(paths);
    EXPECT_FALSE(endpoint.SendStop());  // nobody connected
    LinkPeer peer;
    Connect(endpoint, peer);
    ASSERT_TRUE(endpoint.SendStop());
    // Reads by byte count, so the length prefix itself can be checked: 4 bytes of length plus 56
    // of payload make 60.
    const std::string frame = peer.ReadBytes(60);
    ASSERT_EQ(frame.size(), 60u);
    // The prefix is little-endian, 0x38 first. The explicit length 4 keeps the three zero bytes,
    // which would otherwise end the string after one character.
    EXPECT_EQ(frame.substr(0, 4), std::string("\x38\x00\x00\x00", 4));
    EXPECT_EQ(frame.substr(4), XVorPipeProtocol::BuildStopPack());
    endpoint.CloseSockets();
}

TEST_F(LinkTest, ServerConfigIsRememberedOnlyWhenSent) {
    RecordingEndpoint endpoint(paths);
    LinkPeer peer;
    Connect(endpoint, peer);
    ASSERT_TRUE(endpoint.SendServerConfig(MakeServer("first"), true));
    const std::string payload = peer.ReadFrame();
    const std::string prefix = "{\"Flag\":\"xvorpipepack\",\"Packtype\":\"1\",\"Packcontent\":\"";
    ASSERT_EQ(payload.compare(0, prefix.size(), prefix), 0) << payload;
    // The line lies between the prefix and the closing quote and brace, hence the 2 taken off the
    // length.
    EXPECT_EQ(DecodeLine(payload.substr(prefix.size(), payload.size() - prefix.size() - 2)),
              "127.0.0.1 18501,18502 chacha20-ietf-poly1305 first 10801 1");
    // An empty password sends nothing and keeps what was remembered.
    EXPECT_FALSE(endpoint.SendServerConfig(MakeServer(""), true));
    // Still the 1 left by the first send: the refused call changed neither the state nor the
    // server.
    EXPECT_EQ(endpoint.GetConfigState(), 1);
    EXPECT_EQ(endpoint.GetRememberedServer().GetStarosPassword(), "first");
    // The stop forgets the configuration state, not the server.
    ASSERT_TRUE(endpoint.SendStop());
    EXPECT_EQ(endpoint.GetConfigState(), 0);
    EXPECT_EQ(endpoint.GetRememberedServer().GetStarosPassword(), "first");
    endpoint.CloseSockets();
}

TEST_F(LinkTest, ReceivedFramesReachTheHooks) {
    RecordingEndpoint endpoint(paths);
    LinkPeer peer;
    Connect(endpoint, peer);
    ASSERT_TRUE(peer.SendFrame("{\"Type\":\"status\",\"Status\":\"running\",\"PacMode\":\"1\"}"));
    ASSERT_TRUE(endpoint.ReceiveFrame());
    EXPECT_EQ(endpoint.statuses, std::vector<std::string>{"running"});
    // A payload split over several sends is read whole.
    const std::string traffic = "{\"Type\":\"traffic\",\"SendTraffic\":100,\"RecvTraffic\":2000}";
    // The first 10 bytes are the 4 of the length and 6 of the payload, so the receiver knows the
    // full size while most of the payload is still to come.
    ASSERT_TRUE(peer.SendRaw(LinkPeer::Frame(traffic, static_cast<int32_t>(traffic.size())).substr(0, 10)));
    std::thread rest([&] {
        // The pause gives ReceiveFrame time to start waiting on the incomplete payload.
        Sleep(50);
        peer.SendRaw(LinkPeer::Frame(traffic, static_cast<int32_t>(traffic.size())).substr(10));
    });
    ASSERT_TRUE(endpoint.ReceiveFrame());
    rest.join();
    ASSERT_EQ(endpoint.traffic.size(), 1u);
    EXPECT_EQ(endpoint.traffic[0], (std::pair<int64_t, int64_t>{100, 2000}));
    // The peer closing midway through a payload: false, sockets left to the caller.
    ASSERT_TRUE(peer.SendRaw(LinkPeer::Frame("", 50) + "{\"Ty"));
    peer.Close();
    EXPECT_FALSE(endpoint.ReceiveFrame());
    EXPECT_TRUE(endpoint.HasListener());
    endpoint.CloseSockets();
}

TEST_F(LinkTest, BadLengthClosesBothSocketsAndResetsThePort) {
    // Zero, a negative number and one more than the limit. Each round needs a new endpoint and
    // peer because the bad length closes both of the endpoint's sockets.
    for (int32_t length : {0, -1, XVorPipeServerAgent::kMaxReceivePayload + 1}) {
        RecordingEndpoint endpoint(paths);
        LinkPeer peer;
        Connect(endpoint, peer);
        // No payload follows: the length alone must be enough to refuse the frame.
        ASSERT_TRUE(peer.SendRaw(LinkPeer::Frame("", length)));
        EXPECT_FALSE(endpoint.ReceiveFrame()) << length;
        EXPECT_FALSE(endpoint.HasListener()) << length;
        EXPECT_FALSE(endpoint.HasClient()) << length;
        EXPECT_EQ(endpoint.GetPort(), XVorPipeServerAgent::kFirstPort) << length;
    }
}

TEST_F(LinkTest, ListenerSkipsTakenPortsAndWritesTheOneItGot) {
    // Hold the first two ports (another program may hold them already: also taken).
    LinkPeer keepWinsock;
    SOCKET held[2];
    for (int i = 0; i < 2; ++i) {
        held[i] = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Gives 49152 and 49153, the two ports the log is searched for below.
        address.sin_port = htons(static_cast<u_short>(XVorPipeServerAgent::kFirstPort + i));
        bind(held[i], reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(held[i], 1);
    }
    RecordingEndpoint endpoint(paths);
    ASSERT_TRUE(endpoint.CreateListener());
    const int port = endpoint.GetPort();
    // At least 49154, not exactly that, since further ports may be taken on the machine as well.
    EXPECT_GE(port, XVorPipeServerAgent::kFirstPort + 2);
    EXPECT_EQ(ConfValue("localport"), std::to_string(port));
    EXPECT_EQ(ConfValue("skip-proxy"), "*.local");
    const std::string log = TestFolder::Read(LinkLogPath(folder.path));
    EXPECT_NE(log.find("  bind failed errorcode:"), std::string::npos) << log;
    EXPECT_NE(log.find(" port:49152\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" port:49153\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  bind ok  port:" + std::to_string(port) + "\r\n"), std::string::npos) << log;
    endpoint.CloseSockets();
    // The held ports are released only now, so they stayed taken during the whole search.
    for (SOCKET s : held) closesocket(s);
}

TEST_F(LinkTest, ClosingWakesABlockedAccept) {
    RecordingEndpoint endpoint(paths);
    ASSERT_TRUE(endpoint.CreateListener());
    // Starts as true so that the false checked at the end must have come from AcceptClient. The
    // thread writes it and this one reads it after the join, so no lock is needed.
    bool accepted = true;
    std::thread waiting([&] { accepted = endpoint.AcceptClient(); });
    // Gives the other thread time to block in accept, so that the close interrupts a wait already
    // under way.
    Sleep(200);
    endpoint.CloseSockets();
    waiting.join();
    EXPECT_FALSE(accepted);
    EXPECT_NE(TestFolder::Read(LinkLogPath(folder.path)).find("  accept errorcode:"), std::string::npos);
}

}  // namespace
