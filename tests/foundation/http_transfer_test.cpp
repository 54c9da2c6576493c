// HttpGet through libcurl and downloads through WinInet against the loopback test
// servers (io_test_servers.py): web server on 18100, logging proxy on 18101.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/answer_size.h"
#include "foundation/curl_http.h"
#include "foundation/http_agent.h"
#include "foundation/registry.h"
#include "tests/foundation/io_test_support.h"

namespace {

const std::string kWeb = "http://127.0.0.1:18100";
// Nothing listens here: a request that arrives anyway went through the proxy.
const std::string kNowhere = "http://127.0.0.1:18199";

// Must equal what the server sends for /zeros. The values run from 0 to 250 and start over, so the
// first byte is a zero and another follows every 251 bytes; 251 is prime, so the pattern does not
// line up with buffer sizes.
std::string ZeroBody() {
    std::string body;
    for (int i = 0; i < 5000; ++i) body += static_cast<char>(i % 251);
    return body;
}

// libcurl's global setup has to be done before other threads use the library. An environment's
// SetUp runs ahead of the first test.
struct CurlGlobal : ::testing::Environment {
    void SetUp() override { curl_global_init(CURL_GLOBAL_ALL); }
};
// Registered during static initialization, before the tests are run. GoogleTest takes ownership of
// the object, so it must not be deleted here.
const auto* const kCurlGlobal = ::testing::AddGlobalTestEnvironment(new CurlGlobal);

TEST(CurlHttpGet, SendsTheCookieLineExactlyOnce) {
    std::string response;
    ASSERT_EQ(0, CurlHttpGet(kWeb + "/echo-head", response));
    // The line breaks at both ends pin the complete header line, so extra text before or after it
    // would not match.
    const std::string line =
        "\r\nCookie:__test=5be0917fd34ac6e82f0b5d19ae7c3864;expires=Thu, 31-Dec-37 23:55:55 GMT; path=/\r\n";
    size_t at = response.find(line);
    ASSERT_NE(std::string::npos, at) << response;
    // Searching on from the end of the match finds a second cookie header, whatever its value.
    EXPECT_EQ(std::string::npos, response.find("Cookie", at + line.size())) << response;
    EXPECT_EQ(0u, response.find("GET /echo-head HTTP/1.1\r\n")) << response;
}

// Silence is also "under 50 bytes per second", so the 3-second low-speed rule ends the
// request before the 5-second total does; either way it is code 28 within 5 seconds.
TEST(CurlHttpGet, SilentServerTimesOutWithCode28WithinFiveSeconds) {
    std::string response;
    DWORD start = GetTickCount();
    EXPECT_EQ(28, CurlHttpGet(kWeb + "/silent", response));
    double seconds = (GetTickCount() - start) / 1000.0;
    // The lower bound tells a real time-out from a request that failed at once; the upper one
    // leaves a second of slack.
    EXPECT_GE(seconds, 2.5);
    EXPECT_LT(seconds, 6.0);
    EXPECT_TRUE(response.empty());
}

// The program's end cuts a transfer short: asked while the server is silent, it ends
// within about a second; asked before, it sends nothing.
TEST(CurlHttpGet, GivingUpEndsASilentTransferSoon) {
    std::atomic<bool> giveUp{false};
    std::thread asker([&] {
        Sleep(500);
        giveUp = true;
    });
    std::string response;
    const DWORD start = GetTickCount();
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, CurlHttpGet(kWeb + "/silent", response, &giveUp));
    const DWORD elapsed = GetTickCount() - start;
    asker.join();
    EXPECT_GE(elapsed, 450u);
    EXPECT_LT(elapsed, 1800u);
    // Nothing would answer at kNowhere; asked before the call, no connection is tried.
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, CurlHttpGet(kNowhere + "/x", response, &giveUp));
}

TEST(CurlHttpGet, ErrorPageIsASuccessWithItsBody) {
    std::string response;
    // Code 0 only means that the transfer worked. A caller can't tell an error page from a good
    // answer by the return value.
    EXPECT_EQ(0, CurlHttpGet(kWeb + "/missing", response));
    EXPECT_EQ("this page is not here", response);
}

TEST(CurlHttpGet, BodyWithZeroBytesArrivesWholeAfterWhatWasThere) {
    // The body is appended, so a caller that reuses a string must clear it first.
    std::string response = "kept:";
    EXPECT_EQ(0, CurlHttpGet(kWeb + "/zeros", response));
    EXPECT_EQ("kept:" + ZeroBody(), response);
}

TEST(CurlHttpGet, RefusedConnectionIsAnotherFailure) {
    std::string response;
    int code = CurlHttpGet(kNowhere + "/x", response);
    EXPECT_NE(0, code);
    // Callers can tell a time-out, code 28, from other failures such as a refused connection.
    EXPECT_NE(28, code);
}

TEST(HttpAgent, FileDownloadKeepsZeroBytes) {
    iotest::ScratchFolder folder("download");
    HttpAgent agent;
    std::string path = folder.File("zeros.bin");
    ASSERT_TRUE(agent.DownloadToFile(kWeb + "/zeros", path));
    std::string bytes;
    ASSERT_TRUE(iotest::ReadWholeFile(path, bytes));
    EXPECT_EQ(ZeroBody(), bytes);
}

TEST(HttpAgent, TextDownloadStopsEachChunkAtItsFirstZero) {
    HttpAgent agent;
    std::string text;
    ASSERT_TRUE(agent.DownloadToString(kWeb + "/zeros-small", text));
    // The text form loses what follows a zero byte, so binary content has to go through
    // DownloadToFile, as in the test before.
    EXPECT_EQ("abc", text);
    std::string ok;
    ASSERT_TRUE(agent.DownloadToString(kWeb + "/ok", ok));  // the agent serves a second transfer
    EXPECT_EQ("hello from loopback", ok);
}

TEST(HttpAgent, AnswersOtherThan200FailWithoutCreatingTheFile) {
    iotest::ScratchFolder folder("status");
    for (const char* path : {"/redirect", "/error", "/missing"}) {
        SCOPED_TRACE(path);
        HttpAgent agent;
        std::string file = folder.File("out.bin");
        EXPECT_FALSE(agent.DownloadToFile(kWeb + path, file));
        // The same file name is used for all three paths, so a file made by any of them would be
        // noticed. A failed download must not leave an error page behind as if it were the wanted
        // file.
        EXPECT_FALSE(iotest::FileExists(file));
        std::string text;
        EXPECT_FALSE(agent.DownloadToString(kWeb + path, text));
    }
}

// An answer is held in memory only up to a few MiB; a file download has no such limit.
TEST(HttpTransfers, AnAnswerBeyondTheLimitFailsAFileDoesNot) {
    std::string response;
    EXPECT_NE(0, CurlHttpGet(kWeb + "/big", response));
    // A failed call may leave part of the answer in the string, but never more than the limit.
    EXPECT_LE(response.size(), kMaxAnswerBytes);
    HttpAgent agent;
    std::string text;
    EXPECT_FALSE(agent.DownloadToString(kWeb + "/big", text));
    EXPECT_LE(text.size(), kMaxAnswerBytes);
    iotest::ScratchFolder folder("big");
    ASSERT_TRUE(agent.DownloadToFile(kWeb + "/big", folder.File("big.bin")));
    std::string bytes;
    ASSERT_TRUE(iotest::ReadWholeFile(folder.File("big.bin"), bytes));
    // The full 5 MiB, 5242880 bytes, reach the disk although both in-memory calls refused the same
    // page.
    EXPECT_EQ(bytes.size(), 5u * 1024 * 1024);
}

// Once its reader has given up (the connectivity check waits 3.5 s at most; the program
// is ending), a slow answer is read no further: a page, or a picture into its file.
TEST(HttpAgent, DownloadsStopOnceGivenUp) {
    iotest::ScratchFolder folder("given-up");
    for (const bool toFile : {false, true}) {
        std::atomic<bool> giveUp{false};
        std::thread reader([&] {
            HttpAgent agent;
            std::string text;
            EXPECT_FALSE(toFile ? agent.DownloadToFile(kWeb + "/trickle", folder.File("trickle.bin"), &giveUp)
                                : agent.DownloadToString(kWeb + "/trickle", text, &giveUp));
        });
        Sleep(1000);
        const DWORD start = GetTickCount();
        giveUp = true;
        reader.join();
        EXPECT_LT(GetTickCount() - start, 5000u) << toFile;  // the whole answer takes 30 s
    }
}

// A server that takes the request and says nothing: both downloads fail at their 6-second
// time-out, long before the server would close (12 s). Waiting for the answer's head is
// bounded like every other phase.
TEST(HttpAgent, SilentServerFailsAtTheTimeOut) {
    iotest::ScratchFolder folder("silent");
    const DWORD start = GetTickCount();
    // The two downloads run side by side, each with its own agent, so their 6-second waits
    // overlap. One after the other they would take about 12 seconds and break the 10-second bound.
    std::thread file([&] {
        HttpAgent agent;
        EXPECT_FALSE(agent.DownloadToFile(kWeb + "/silent", folder.File("silent.bin")));
    });
    HttpAgent agent;
    std::string text;
    EXPECT_FALSE(agent.DownloadToString(kWeb + "/silent", text));
    // Joined before the time is taken, so the bound covers both downloads, and before the folder
    // used by the thread goes away.
    file.join();
    EXPECT_LT(GetTickCount() - start, 10000u);
}

TEST(HttpAgent, UncreatableFileFails) {
    HttpAgent agent;
    EXPECT_FALSE(agent.DownloadToFile(kWeb + "/ok", "C:\\no-such-folder-vexa\\sub\\out.bin"));
}

TEST(HttpAgent, HttpsFailsWithoutAnyConnection) {
    WSADATA wsa;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port is left at 0, so the system picks a free one; getsockname reads it back below for
    // the address to request.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 4));
    int length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::string port = std::to_string(ntohs(address.sin_port));

    HttpAgent agent;
    std::string text;
    iotest::ScratchFolder folder("https");
    EXPECT_FALSE(agent.DownloadToString("https://127.0.0.1:" + port + "/page", text));
    EXPECT_FALSE(agent.DownloadToFile("https://127.0.0.1:" + port + "/page", folder.File("page")));
    EXPECT_FALSE(iotest::FileExists(folder.File("page")));

    // A listening socket becomes readable when a connection is waiting, so select can detect one
    // without accepting it. The wait is 300000 microseconds, or 0.3 seconds, and a result of 0
    // means that nobody came.
    fd_set pending;
    FD_ZERO(&pending);
    FD_SET(listener, &pending);
    timeval wait = {0, 300000};
    EXPECT_EQ(0, select(0, &pending, nullptr, nullptr, &wait)) << "a connection arrived";
    closesocket(listener);
    WSACleanup();
}

// Switches the per-user system proxy on for the test and puts the old values back.
class SystemProxy : public ::testing::Test {
protected:
    static constexpr char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

    void SetUp() override {
        Save("ProxyEnable");
        Save("ProxyServer");
        Save("ProxyOverride");
    }
    // Runs even when an assertion ends the test early, so the user's proxy settings are restored
    // in that case too. A value that did not exist before is deleted, not written back empty.
    void TearDown() override {
        for (const Saved& s : saved) {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key));
            if (s.present) {
                RegSetValueExA(key, s.name.c_str(), 0, s.type, reinterpret_cast<const BYTE*>(s.data.data()),
                               static_cast<DWORD>(s.data.size()));
            } else {
                RegDeleteValueA(key, s.name.c_str());
            }
            RegCloseKey(key);
        }
    }
    // Keeps the raw bytes with their registry type, so that the value can be written back in the
    // same form. A failed read is recorded as absent.
    void Save(const char* name) {
        Saved s;
        s.name = name;
        s.present = registry.GetRaw(kKey, name, s.data, s.type);
        saved.push_back(s);
    }

    struct Saved {
        std::string name;
        bool present = false;
        std::string data;
        DWORD type = REG_NONE;
    };
    std::vector<Saved> saved;
    Registry registry;
};

TEST_F(SystemProxy, DownloadGoesThroughTheConfiguredProxy) {
    ASSERT_TRUE(registry.CreateKey(kKey));
    ASSERT_TRUE(registry.SetDword(kKey, "ProxyEnable", 1));
    ASSERT_TRUE(registry.SetString(kKey, "ProxyServer", "127.0.0.1:18101"));
    ASSERT_TRUE(registry.SetString(kKey, "ProxyOverride", ""));

    HttpAgent agent;
    std::string text;
    ASSERT_TRUE(agent.DownloadToString(kNowhere + "/through-proxy", text));
    EXPECT_EQ("proxied GET " + kNowhere + "/through-proxy HTTP/1.1", text);

    // With the proxy off the same address must fail, which confirms that the answer above could
    // only have come through the proxy.
    ASSERT_TRUE(registry.SetDword(kKey, "ProxyEnable", 0));
    HttpAgent direct;
    std::string none;
    EXPECT_FALSE(direct.DownloadToString(kNowhere + "/through-proxy", none));
}

}  // namespace
