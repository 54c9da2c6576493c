/*
 * Checks the steps that turn raw request text into something a proxy can forward. HeadLength finds
 * where the head stops, ParseRequestHead splits it, ReadProxyRequest takes the destination from it
 * and RewriteHead builds the head to send on, while BodyTracker finds the end of the body behind
 * it. Parsing judges only the form of a head; whether its target can be served is decided in
 * ReadProxyRequest.
 */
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

TEST(HttpRequest, HeadEndsAtTheFirstBlankLine) {
    // Zero means the blank line has not come yet. The next head is 16 + 9 + 2 = 27 bytes without
    // BODY; with bare line feeds it is 15 + 8 + 1 = 24.
    EXPECT_EQ(http::HeadLength("GET / HTTP/1.1\r\nHost: a\r\n"), 0u);
    EXPECT_EQ(http::HeadLength("GET / HTTP/1.1\r\nHost: a\r\n\r\nBODY"), 27u);
    EXPECT_EQ(http::HeadLength("GET / HTTP/1.1\nHost: a\n\nBODY"), 24u);
}

TEST(HttpRequest, AbsoluteFormIsRewrittenAndHopByHopHeadersGo) {
    const auto head = Parse(
        "GET http://Example.test:8080/a/b?c=1#frag HTTP/1.1\r\n"
        "Host: example.test:8080\r\n"
        "Proxy-Connection: keep-alive\r\n"
        "Proxy-Authorization: Basic eA==\r\n"
        "Connection: keep-alive, X-Private\r\n"
        "X-Private: 1\r\n"
        "Keep-Alive: 300\r\n"
        "TE: trailers\r\n"
        "User-Agent: test\r\n"
        "Content-Length: 0\r\n\r\n");
    http::ProxyRequest request;
    ASSERT_TRUE(http::ReadProxyRequest(head, request));
    EXPECT_FALSE(request.tunnel);
    EXPECT_EQ(request.destination.host, "Example.test");
    EXPECT_EQ(request.destination.port, 8080);
    EXPECT_EQ(request.destination.kind, NetAddress::Kind::Domain);
    EXPECT_EQ(request.url, "http://Example.test:8080/a/b?c=1#frag");
    // X-Private goes only because Connection names it, so a fixed list of header names would not
    // be enough. The fragment is dropped here, though request.url keeps it.
    EXPECT_EQ(http::RewriteHead(head, request),
              "GET /a/b?c=1 HTTP/1.1\r\nHost: example.test:8080\r\nUser-Agent: test\r\nContent-Length: 0\r\n\r\n");
}

TEST(HttpRequest, TargetsAProxyCanAndCannotServe) {
    struct Case {
        // A std::string, because a const char* would end at the zero byte in one of the hosts
        // below.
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
        http::ProxyRequest request;
        // Parse expects success for the refused cases too, so a control byte in the target must
        // pass the parser and be turned down here. CONNECT needs an explicit port, while plain
        // http falls back to 80.
        EXPECT_EQ(http::ReadProxyRequest(Parse(c.head), request), c.ok) << c.head;
        if (!c.ok) continue;
        EXPECT_EQ(request.destination.host, c.host) << c.head;
        EXPECT_EQ(request.destination.port, c.port) << c.head;
        EXPECT_EQ(request.tunnel, c.tunnel) << c.head;
    }
    // A missing Host is supplied; an IPv6 one in brackets.
    http::ProxyRequest request;
    const auto head = Parse("GET http://[::1]:8080/ HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(http::ReadProxyRequest(head, request));
    EXPECT_EQ(http::RewriteHead(head, request), "GET / HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n");
}

TEST(HttpRequest, MalformedHeadsAreRefused) {
    http::RequestHead head;
    for (const char* bad : {"\r\n\r\n", "GET\r\n\r\n", "GET / HTTP/1.1 extra\r\n\r\n", "GET / SPDY/3\r\n\r\n",
                            "G(T / HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nNo colon here\r\n\r\n",
                            "GET / HTTP/1.1\r\n folded first\r\n\r\n", "GET / HTTP/1.1\r\nBad Name: x\r\n\r\n"})
        EXPECT_FALSE(http::ParseRequestHead(bad, head)) << bad;
}

TEST(HttpRequest, BodyTrackerFindsWhereTheBodyEnds) {
    struct Case {
        const char* head;
        std::string stream;  // body, then the start of the next request
        size_t bodyLength;
    };
    // The first chunked body is 3 + 7 for hello, 9 + 12 for the chunk of size A (hexadecimal ten),
    // 3 for the zero chunk, 12 for the trailer and 2 for the blank line: 48. In the last case
    // chunked wins over the Content-Length of 99.
    const Case cases[] = {
        {"POST http://h/ HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "helloGET", 5},
        {"GET http://h/ HTTP/1.1\r\n\r\n", "GET", 0},
        {"POST http://h/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "5\r\nhello\r\nA;ext=1\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\nGET", 48},
        {"POST http://h/ HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\nContent-Length: 99\r\n\r\n",
         "0\r\n\r\nGET", 5},
    };
    for (const Case& c : cases) {
        // Fed in one piece and byte by byte alike.
        for (size_t piece : {c.stream.size(), size_t{1}}) {
            http::BodyTracker tracker;
            ASSERT_TRUE(tracker.Start(Parse(c.head)));
            size_t consumed = 0;
            for (size_t at = 0; at < c.stream.size() && !tracker.Done(); at += piece) {
                const size_t length = std::min(piece, c.stream.size() - at);
                const size_t used = tracker.Consume(c.stream.data() + at, length);
                consumed += used;
                // Taking less than was offered means the body ended inside this piece; the rest
                // belongs to the next request.
                if (used < length) break;
            }
            EXPECT_TRUE(tracker.Done()) << c.head;
            EXPECT_EQ(consumed, c.bodyLength) << c.head << " piece " << piece;
        }
    }
    // Without a valid length or a final chunked coding the end of the body cannot be found, so
    // Start refuses. A bad chunk size such as zz shows only once Consume reads it.
    http::BodyTracker tracker;
    EXPECT_FALSE(tracker.Start(Parse("POST http://h/ HTTP/1.1\r\nContent-Length: -1\r\n\r\n")));
    EXPECT_FALSE(tracker.Start(Parse("POST http://h/ HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n")));
    ASSERT_TRUE(tracker.Start(Parse("POST http://h/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")));
    tracker.Consume("zz\r\n", 4);
    EXPECT_TRUE(tracker.Failed());
}

}  // namespace
