#include <gtest/gtest.h>

#include "agent/http_exchange.h"

namespace {

using Answer = http::HttpExchange::Answer;

struct Outcome {
    bool begun = false;
    Answer result = Answer::More;
    std::string client;  // what reached the client
    bool keepClient = false;
    bool keepOrigin = false;
};

// One exchange: the request (and its body), then the origin's bytes in pieces of `piece`,
// then, with `ends`, the origin's end.
Outcome RunExchange(const std::string& requestText, const std::string& body, const std::string& answer, size_t piece,
                    bool ends) {
    Outcome outcome;
    http::RequestHead head;
    http::ProxyRequest proxy;
    EXPECT_TRUE(http::ParseRequestHead(requestText, head) && http::ReadProxyRequest(head, proxy)) << requestText;
    http::HttpExchange exchange;
    outcome.begun = exchange.Begin(head, proxy);
    if (!outcome.begun) return outcome;
    EXPECT_EQ(exchange.TakeRequestBody(body.data(), body.size()), body.size());
    for (size_t at = 0; at < answer.size() && outcome.result == Answer::More; at += piece) {
        std::string own;
        size_t passed = 0;
        const char* data = answer.data() + at;
        outcome.result = exchange.TakeAnswer(data, std::min(piece, answer.size() - at), own, passed);
        if (outcome.result == Answer::Bad) break;
        outcome.client += own.empty() ? std::string(data, passed) : own;
    }
    if (ends && outcome.result == Answer::More) outcome.result = exchange.AnswerEnded();
    outcome.keepClient = exchange.KeepClient();
    outcome.keepOrigin = exchange.KeepOrigin();
    return outcome;
}

const char kGet[] = "GET http://o.test/ HTTP/1.1\r\n\r\n";

TEST(HttpExchange, AnswersArePassedOnByTheirFraming) {
    struct Case {
        const char* name;
        std::string request;
        std::string answer;
        bool ends;  // the origin ends its side after the answer
        Answer result;
        std::string client;
        bool keepClient;
        bool keepOrigin;
    };
    const std::string head = "HEAD http://o.test/ HTTP/1.1\r\n\r\n";
    const std::string old = "GET http://o.test/ HTTP/1.0\r\nConnection: keep-alive\r\n\r\n";
    const Case cases[] = {
        {"length", kGet, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, Answer::Done,
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, true},
        {"head", head, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", false, Answer::Done,
         "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", true, true},
        {"204", kGet, "HTTP/1.1 204 No Content\r\n\r\n", false, Answer::Done, "HTTP/1.1 204 No Content\r\n\r\n", true,
         true},
        {"304", kGet, "HTTP/1.1 304 Not Modified\r\nContent-Length: 7\r\n\r\n", false, Answer::Done,
         "HTTP/1.1 304 Not Modified\r\nContent-Length: 7\r\n\r\n", true, true},
        {"chunked", kGet, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nT: x\r\n\r\n",
         false, Answer::Done, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nT: x\r\n\r\n",
         true, true},
        {"interim", kGet,
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s>\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         false, Answer::Done,
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s>\r\n\r\n"
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         true, true},
        {"to the close", kGet, "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nabc", true, Answer::Done,
         "HTTP/1.1 200 OK\r\nServer: x\r\nConnection: close\r\n\r\nabc", false, false},
        {"old origin", kGet, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", true, Answer::Done,
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true, false},
        {"hop-by-hop", kGet,
         "HTTP/1.1 200 OK\r\nConnection: close, X-Hop\r\nX-Hop: 1\r\nKeep-Alive: timeout=5\r\n"
         "Content-Length: 0\r\n\r\n",
         false, Answer::Done, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, false},
        {"two framings", kGet,
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", false,
         Answer::Done, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", true, false},
        {"client's close", "GET http://o.test/ HTTP/1.1\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, Answer::Done,
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", false, false},
        // No interim answers for an HTTP/1.0 client, and its keep-alive is ours to answer.
        {"HTTP/1.0 client", old,
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok",
         false, Answer::Done, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok", true,
         true},
        {"HTTP/1.0 client, origin closes", old, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
         Answer::Done, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok", true, false},
        {"HTTP/1.0 client, chunked", old, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false,
         Answer::Done, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n0\r\n\r\n", false,
         false},
        {"cut short", kGet, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", true, Answer::Bad, "", false, false},
        {"differing lengths", kGet, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 76\r\n\r\nhello",
         false, Answer::Bad, "", false, false},
        {"switching protocols", kGet, "HTTP/1.1 101 Switching Protocols\r\n\r\n", false, Answer::Bad, "", false,
         false},
        {"bad chunk", kGet, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n", false, Answer::Bad, "",
         false, false},
        {"no head", kGet, "<html>", true, Answer::Bad, "", false, false},
        {"over-long head", kGet, "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a') + "\r\n\r\n", false,
         Answer::Bad, "", false, false},
    };
    for (const Case& c : cases) {
        for (size_t piece : {c.answer.size(), size_t{1}, size_t{7}}) {
            const Outcome outcome = RunExchange(c.request, "", c.answer, piece, c.ends);
            ASSERT_TRUE(outcome.begun) << c.name;
            EXPECT_EQ(outcome.result, c.result) << c.name << " piece " << piece;
            if (c.result == Answer::Bad) continue;
            EXPECT_EQ(outcome.client, c.client) << c.name << " piece " << piece;
            EXPECT_EQ(outcome.keepClient, c.keepClient) << c.name;
            EXPECT_EQ(outcome.keepOrigin, c.keepOrigin) << c.name;
        }
    }
}

TEST(HttpExchange, WhatFollowsTheAnswerIsNotTheClients) {
    // An origin that sends more than its answer: the client gets the answer alone, and the
    // origin's connection goes.
    const Outcome outcome =
        RunExchange(kGet, "", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n", 1000, false);
    EXPECT_EQ(outcome.result, Answer::Done);
    EXPECT_EQ(outcome.client, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    EXPECT_TRUE(outcome.keepClient);
    EXPECT_FALSE(outcome.keepOrigin);
}

TEST(HttpExchange, ARequestIsTakenToTheEndOfItsBody) {
    http::RequestHead head;
    http::ProxyRequest proxy;
    ASSERT_TRUE(http::ParseRequestHead("POST http://o.test/p HTTP/1.1\r\nContent-Length: 5\r\n\r\n", head));
    ASSERT_TRUE(http::ReadProxyRequest(head, proxy));
    http::HttpExchange exchange;
    ASSERT_TRUE(exchange.Begin(head, proxy));
    EXPECT_EQ(exchange.OriginHead(), "POST /p HTTP/1.1\r\nHost: o.test\r\nContent-Length: 5\r\n\r\n");
    EXPECT_EQ(exchange.TakeRequestBody("hel", 3), 3u);
    EXPECT_FALSE(exchange.RequestWhole());
    // An answer before the body is whole: where the next request would begin is unsure.
    std::string own;
    size_t passed = 0;
    const std::string answer = "HTTP/1.1 413 Too Large\r\nContent-Length: 0\r\n\r\n";
    EXPECT_EQ(exchange.TakeAnswer(answer.data(), answer.size(), own, passed), Answer::Done);
    EXPECT_FALSE(exchange.KeepClient());
    EXPECT_FALSE(exchange.KeepOrigin());

    // Framing that cannot be trusted is refused before a byte goes on.
    ASSERT_TRUE(http::ParseRequestHead(
        "POST http://o.test/p HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 76\r\n\r\n", head));
    EXPECT_FALSE(exchange.Begin(head, proxy));
}

}  // namespace
