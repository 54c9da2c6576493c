#include <gtest/gtest.h>

#include "agent/http_request.h"

namespace {

using namespace std::string_literals;

// ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is recorded and
// the test goes on. Texts meant to fail must call ParseRequestHead directly.
http::RequestHead Parse(const std::string& text) {
    http::RequestHead head;
    EXPECT_TRUE(http::ParseRequestHead(text, head)) << text;
    return head;
}

std::string OriginHeadOf(const std::string& text) {
    const auto head = Parse(text);
    http::ProxyRequest request;
    http::Framing framing;
    EXPECT_TRUE(http::ReadProxyRequest(head, request)) << text;
    EXPECT_TRUE(http::RequestFraming(head, framing)) << text;
    return http::OriginHead(head, request, framing, !http::ClientKeepsConnection(head) || framing.droppedLength);
}

TEST(HttpRequest, TheOriginGetsItsOwnHead) {
    struct Case {
        std::string head;
        std::string origin;
    };
    const Case cases[] = {
        // Origin form; Host the target's authority; every hop-by-hop field gone, with the
        // fields Connection names.
        {"GET http://Example.test:8080/a/b?c=1#frag HTTP/1.1\r\n"
         "Host: other.test\r\n"
         "Proxy-Connection: keep-alive\r\n"
         "Proxy-Authorization: Basic eA==\r\n"
         "Connection: keep-alive, X-Private\r\n"
         "X-Private: 1\r\n"
         "Keep-Alive: 300\r\n"
         "TE: trailers\r\n"
         "Upgrade: websocket\r\n"
         "User-Agent: test\r\n"
         "Content-Length: 0\r\n\r\n",
         "GET /a/b?c=1 HTTP/1.1\r\nHost: Example.test:8080\r\nUser-Agent: test\r\nContent-Length: 0\r\n\r\n"},
        // A Host is made when there is none; the user part of the authority stays out of it.
        {"GET http://[::1]:8080 HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n"},
        {"GET http://user:pw@h.test/x HTTP/1.1\r\n\r\n", "GET /x HTTP/1.1\r\nHost: h.test\r\n\r\n"},
        // Framing named in Connection is still ours to write; one agreed length stays one.
        {"POST http://h.test/ HTTP/1.1\r\nConnection: Content-Length\r\nContent-Length: 3, 3\r\n\r\n",
         "POST / HTTP/1.1\r\nHost: h.test\r\nContent-Length: 3\r\n\r\n"},
        // Transfer-Encoding wins over Content-Length, which is dropped, and the exchange is the last.
        {"POST http://h.test/ HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
         "POST / HTTP/1.1\r\nHost: h.test\r\nTransfer-Encoding: gzip, chunked\r\nConnection: close\r\n\r\n"},
        // The client's close, and an HTTP/1.0 client's default, reach the origin.
        {"GET http://h.test/ HTTP/1.1\r\nConnection: close\r\n\r\n",
         "GET / HTTP/1.1\r\nHost: h.test\r\nConnection: close\r\n\r\n"},
        {"GET http://h.test/ HTTP/1.0\r\n\r\n", "GET / HTTP/1.0\r\nHost: h.test\r\nConnection: close\r\n\r\n"},
        {"GET http://h.test/ HTTP/1.0\r\nProxy-Connection: keep-alive\r\n\r\n",
         "GET / HTTP/1.0\r\nHost: h.test\r\nConnection: keep-alive\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(OriginHeadOf(c.head), c.origin) << c.head;
}

TEST(HttpRequest, TargetsAProxyCanAndCannotServe) {
    struct Case {
        std::string head;
        bool ok;
        const char* host;
        uint16_t port;
        bool tunnel;
    };
    const Case cases[] = {
        {"CONNECT example.test:443 HTTP/1.1\r\n\r\n", true, "example.test", 443, true},
        {"CONNECT [2001:db8::1]:443 HTTP/1.1\r\n\r\n", true, "2001:db8::1", 443, true},
        {"GET http://10.0.0.1 HTTP/1.0\r\n\r\n", true, "10.0.0.1", 80, false},
        {"GET http://user:pw@h.test:81/ HTTP/1.1\r\n\r\n", true, "h.test", 81, false},
        {"GET /x HTTP/1.1\r\nHost: h.test:82\r\n\r\n", true, "h.test", 82, false},
        {"CONNECT example.test HTTP/1.1\r\n\r\n", false, "", 0, false},
        {"CONNECT example.test:0 HTTP/1.1\r\n\r\n", false, "", 0, false},
        {"GET https://example.test/ HTTP/1.1\r\n\r\n", false, "", 0, false},
        {"GET /x HTTP/1.1\r\n\r\n", false, "", 0, false},
        {"GET http://:80/ HTTP/1.1\r\n\r\n", false, "", 0, false},
        {"GET http://h.test:99999/ HTTP/1.1\r\n\r\n", false, "", 0, false},
        // A host with a control byte, which would be cut or read otherwise further on.
        {"GET http://127.0.0.1\x00.evil.test/ HTTP/1.1\r\n\r\n"s, false, "", 0, false},
        {"GET http://h\x01.test/ HTTP/1.1\r\n\r\n", false, "", 0, false},
        {"GET http://h\t.test/ HTTP/1.1\r\n\r\n", false, "", 0, false},
        {"CONNECT h\x7f.test:443 HTTP/1.1\r\n\r\n", false, "", 0, false},
        {"GET /x HTTP/1.1\r\nHost: h\x1b.test\r\n\r\n", false, "", 0, false},
    };
    for (const Case& c : cases) {
        // Refused by the head's reader or by the target's, the client hears 400 either way.
        http::RequestHead head;
        http::ProxyRequest request;
        EXPECT_EQ(http::ParseRequestHead(c.head, head) && http::ReadProxyRequest(head, request), c.ok) << c.head;
        if (!c.ok) continue;
        EXPECT_EQ(request.destination.host, c.host) << c.head;
        EXPECT_EQ(request.destination.port, c.port) << c.head;
        EXPECT_EQ(request.tunnel, c.tunnel) << c.head;
    }
    // Two Host lines: which one is meant is not ours to guess.
    http::ProxyRequest request;
    EXPECT_FALSE(http::ReadProxyRequest(Parse("GET /x HTTP/1.1\r\nHost: a.test\r\nHost: b.test\r\n\r\n"), request));
}

}  // namespace
