#include <gtest/gtest.h>

#include "agent/http_head.h"

namespace {

using namespace std::string_literals;

TEST(HttpHead, HeadEndsAtTheFirstBlankLine) {
    EXPECT_EQ(http::HeadLength("GET / HTTP/1.1\r\nHost: a\r\n"), 0u);
    EXPECT_EQ(http::HeadLength("GET / HTTP/1.1\r\nHost: a\r\n\r\nBODY"), 27u);
    EXPECT_EQ(http::HeadLength("GET / HTTP/1.1\nHost: a\n\nBODY"), 24u);
    // Searched on from where the last look ended, an end split across pieces is found.
    const std::string head = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    for (size_t seen = 0; seen < head.size(); ++seen) EXPECT_EQ(http::HeadLength(head, seen), head.size()) << seen;
}

TEST(HttpHead, RequestHeadsAreReadStrictly) {
    struct Case {
        std::string head;
        bool ok;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\nX-Folded: one\r\n two\r\n\r\n", true},
        {"GET / HTTP/1.0\r\n\r\n", true},
        {"\r\n\r\n", false},
        {"GET\r\n\r\n", false},
        {"GET / HTTP/1.1 extra\r\n\r\n", false},
        {"GET / SPDY/3\r\n\r\n", false},
        {"GET / HTTP/1.x\r\n\r\n", false},
        {"G(T / HTTP/1.1\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nNo colon here\r\n\r\n", false},
        {"GET / HTTP/1.1\r\n folded first\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nBad Name: x\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nName : x\r\n\r\n", false},
        // A bare CR, a lone LF or a NUL: another reader would split or cut the field elsewhere.
        {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nX: a\nContent-Length: 5\r\n\r\n", false},
        {"GET / HTTP/1.1\nHost: a\n\n", false},
        {"GET / HTTP/1.1\r\nX: a\0b\r\n\r\n"s, false},
        {"GET /\r HTTP/1.1\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        http::RequestHead head;
        EXPECT_EQ(http::ParseRequestHead(c.head, head), c.ok) << c.head;
    }
    http::RequestHead head;
    ASSERT_TRUE(
        http::ParseRequestHead("POST /x HTTP/1.1\r\nA: 1\r\nConnection: Keep-Alive, X-A\r\nConnection: close\r\n"
                               "X-F: one\r\n  two\r\n\r\n",
                               head));
    EXPECT_EQ(head.method, "POST");
    EXPECT_EQ(head.target, "/x");
    EXPECT_EQ(*head.Find("x-f"), "one two");
    EXPECT_EQ(head.ListOf("Connection"), (std::vector<std::string>{"keep-alive", "x-a", "close"}));
    EXPECT_TRUE(head.Lists("connection", "close"));
    EXPECT_EQ(head.Count("CONNECTION"), 2u);
}

TEST(HttpHead, AnswerHeadsAreReadAsServersWriteThem) {
    http::ResponseHead head;
    ASSERT_TRUE(http::ParseResponseHead("HTTP/1.0 404 Not Found\nServer : old\nContent-Length: 3\n\n", head));
    EXPECT_EQ(head.version, "HTTP/1.0");
    EXPECT_EQ(head.status, 404);
    EXPECT_EQ(head.reason, "Not Found");
    EXPECT_EQ(*head.Find("Server"), "old");
    ASSERT_TRUE(http::ParseResponseHead("HTTP/1.1 204\r\n\r\n", head));
    EXPECT_EQ(head.status, 204);
    for (const std::string& bad : {"HTTP/1.1 20 OK\r\n\r\n"s, "HTTP/1.1 abc OK\r\n\r\n"s, "ICY 200 OK\r\n\r\n"s,
                                  "HTTP/1.1 200 OK\r\nX: a\rb\r\n\r\n"s, "HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n"s,
                                  "HTTP/1.1 200OK\r\n\r\n"s})
        EXPECT_FALSE(http::ParseResponseHead(bad, head)) << bad;
}

}  // namespace
