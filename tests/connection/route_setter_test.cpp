// The host-route batch as written into the real working folder. The batch is never run
// here: the test's runner reads it and removes it, so the routing table stays as it is.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "connection/route_setter.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/path_store.h"
#include "tests/connection/test_folder.h"

namespace {

// Splits on CRLF only, the line end a batch file needs. Text after the last CRLF comes back
// marked, so "a\r\nb" gives "a" and "<unterminated>b", and a missing final line end fails the
// comparison.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back("<unterminated>" + text.substr(at));
    return lines;
}

// The configuration is one object for the whole process. It is unbound from its database before
// the copy, so the test's address is set with no database attached.
void SetLoginUrl(const std::string& url) {
    UrlConfig& config = *Configure::GetInstance()->GetUrlConfig();
    config.SetDatabase(nullptr);
    UrlConfig source;
    source.loginUrl = url;
    config.CopyFrom(&source);
}

class RouteSetterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store.Init());
        // Takes the place of the interpreter: keeps the path and text for the assertions, then
        // deletes the file as the real runner does. Returning true reports a batch that ran.
        routes.runBatch = [this](const std::string& path) {
            batchPath = path;
            batch = TestFolder::Read(path);
            DeleteFileA(path.c_str());
            return true;
        };
    }
    // The login address would otherwise stay set for later tests in the same process.
    void TearDown() override { SetLoginUrl(""); }

    DataManager store;
    // Holds a pointer to the store, so it is declared after it and destroyed before it.
    RouteSetter routes{&store};
    std::string batchPath;
    std::string batch;
};

TEST(RouteHosts, HostOfUrl) {
    const struct {
        const char* address;
        bool ok;
        const char* host;
    } cases[] = {
        {"http://api.example.test/login/", true, "api.example.test"},
        {"http://api.example.test:8080/x", true, "api.example.test:8080"},
        {"https://h", true, "h"},
        {"203.0.113.9", true, "203.0.113.9"},
        {"", true, ""},
        {"api.example.test", false, "<unchanged>"},
    };
    for (const auto& c : cases) {
        // The marker tells a host that was never written from one written as empty: the empty
        // address succeeds with "", while a bare name without a scheme fails and leaves the
        // marker. A bare dotted address passes.
        std::string host = "<unchanged>";
        EXPECT_EQ(RouteSetter::GetHostOfUrl(c.address, host), c.ok) << c.address;
        EXPECT_EQ(host, c.host) << c.address;
    }
}

TEST(RouteHosts, OnlyDottedAddressesComeOut) {
    using List = std::vector<std::string>;
    EXPECT_EQ(RouteSetter::RouteAddresses("127.0.0.1:18000"), List{"127.0.0.1"});
    EXPECT_EQ(RouteSetter::RouteAddresses("203.0.113.9"), List{"203.0.113.9"});
    for (const char* bad : {"", "999.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.4&calc", "x|y", "a b", "\"q\"", "%gw%",
                            "1.2.3.4\r\ndel x"}) {
        EXPECT_TRUE(RouteSetter::RouteAddresses(bad).empty()) << bad;
    }
    // A name stands for its addresses (the hosts file answers this one).
    const List local = RouteSetter::RouteAddresses("localhost");
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(local[0], "127.0.0.1");
}

TEST_F(RouteSetterTest, BatchHoldsTheGatewayLookupAndOneRoutePerHost) {
    SetLoginUrl("http://127.0.0.1:18000/");
    ASSERT_TRUE(routes.SetRoutes());
    EXPECT_EQ(batchPath, store.GetPathStore().GetBaseDir() + "routeset.bat");
    // Gone because the fixture's runner deleted it.
    EXPECT_FALSE(TestFolder::Exists(batchPath));
    const VpnConfig* config = Configure::GetInstance()->GetVpnConfig();
    // Order matters: the loop sets gw from the third column of the default route, and the route
    // lines below expand it. The login host comes first, without its port, then the two configured
    // addresses.
    const std::vector<std::string> expected{
        "@echo on",
        "\tfor /F \"tokens=3\" %%* in ('route print ^| findstr \"\\<0.0.0.0\\>\"') do set \"gw=%%*\"",
        "ipconfig /flushdns",
        "route add 127.0.0.1 mask 255.255.255.255 %gw% metric 5",
        "route add " + config->GetRouteNoticeAddress() + " mask 255.255.255.255 %gw% metric 5",
        "route add " + config->GetRouteServiceAddress() + " mask 255.255.255.255 %gw% metric 5",
        "pause",
    };
    EXPECT_EQ(Lines(batch), expected);
}

TEST_F(RouteSetterTest, ServiceTextCannotAddACommand) {
    // The first two hosts carry command characters and the third address has no scheme. Each loses
    // only its own route line, so seven lines become six and SetRoutes still succeeds.
    for (const char* url : {"http://1.2.3.4&calc.exe/", "http://x\" & del /q c:\\*/", "login-without-scheme"}) {
        SetLoginUrl(url);
        // Without this, a round whose runner was not called would be judged on the previous
        // round's text.
        batch.clear();
        ASSERT_TRUE(routes.SetRoutes()) << url;
        const std::vector<std::string> lines = Lines(batch);
        ASSERT_EQ(lines.size(), 6u) << url << "\n" << batch;  // the two fixed addresses only
        EXPECT_EQ(batch.find('&'), std::string::npos) << batch;
        EXPECT_EQ(batch.find("calc"), std::string::npos) << batch;
        EXPECT_EQ(batch.find("del"), std::string::npos) << batch;
    }
}

// The runner with the real interpreter on a harmless batch: it runs hidden with an empty
// input (the closing "pause" returns), inherits none of our handles (a listening socket of
// ours is free again as soon as we close it) and removes the file.
TEST(RouteBatchRunner, RunsWithEmptyInputInheritsNothingAndRemovesTheBatch) {
    TestFolder folder("vexa-batch");
    const std::string batch = folder.File("harmless.bat");
    // Three pings, about a second apart, keep the interpreter alive for some 2 s. The file ran.txt
    // shows that the commands after them were reached.
    TestFolder::Write(batch, "@echo off\r\nping -n 3 127.0.0.1 >NUL\r\necho ran>\"" + folder.File("ran.txt") +
                                 "\"\r\npause\r\n");
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(18521);
    SOCKET held = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Made inheritable on purpose: otherwise no child could receive it and the bind below would
    // succeed whatever the runner did.
    SetHandleInformation(reinterpret_cast<HANDLE>(held), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    ASSERT_EQ(bind(held, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(held, 1), 0);

    const DWORD start = GetTickCount();
    bool ran = false;
    // Until the join only EXPECT may be used, since a failed ASSERT would return and destroy a
    // running thread, which ends the program. The flag is read after the join.
    std::thread runner([&] { ran = RunBatchHiddenAndRemove(batch, nullptr); });
    Sleep(800);  // the interpreter is in the batch's pause of about 2 s
    closesocket(held);
    SOCKET again = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // A copy of the listening socket in the child would keep the port taken and make this fail.
    EXPECT_EQ(bind(again, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << "the interpreter holds our socket: " << WSAGetLastError();
    closesocket(again);
    runner.join();
    WSACleanup();
    EXPECT_TRUE(ran);
    EXPECT_GE(GetTickCount() - start, 1500u) << "the batch did not wait: the check above proved nothing";
    EXPECT_TRUE(TestFolder::Exists(folder.File("ran.txt")));
    EXPECT_FALSE(TestFolder::Exists(batch));
}

}  // namespace
