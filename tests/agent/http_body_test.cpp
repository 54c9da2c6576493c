#include <gtest/gtest.h>

#include "agent/http_body.h"

namespace {

using Kind = http::Framing::Kind;

http::RequestHead Request(const std::string& text) {
    http::RequestHead head;
    EXPECT_TRUE(http::ParseRequestHead(text, head)) << text;
    return head;
}

http::ResponseHead Response(const std::string& text) {
    http::ResponseHead head;
    EXPECT_TRUE(http::ParseResponseHead(text, head)) << text;
    return head;
}

TEST(HttpBody, RequestFramingIsDecidedOnceOrRefused) {
    struct Case {
        const char* fields;
        bool ok;
        Kind kind;
        uint64_t length;
        bool droppedLength;
    };
    const Case cases[] = {
        {"", true, Kind::None, 0, false},
        {"Content-Length: 5\r\n", true, Kind::Length, 5, false},
        {"Content-Length: 0\r\n", true, Kind::Length, 0, false},
        {"Content-Length: 5, 5\r\nContent-Length: 05\r\n", true, Kind::Length, 5, false},
        {"Transfer-Encoding: chunked\r\n", true, Kind::Chunked, 0, false},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: Chunked\r\n", true, Kind::Chunked, 0, false},
        {"Transfer-Encoding: chunked\r\nContent-Length: 76\r\n", true, Kind::Chunked, 0, true},
        {"Content-Length: 5\r\nContent-Length: 76\r\n", false, Kind::None, 0, false},
        {"Content-Length: 5, 76\r\n", false, Kind::None, 0, false},
        {"Content-Length: -1\r\n", false, Kind::None, 0, false},
        {"Content-Length: 0x10\r\n", false, Kind::None, 0, false},
        {"Content-Length:\r\n", false, Kind::None, 0, false},
        {"Content-Length: 1234567890123456789\r\n", false, Kind::None, 0, false},
        {"Transfer-Encoding: gzip\r\n", false, Kind::None, 0, false},
        {"Transfer-Encoding: chunked, gzip\r\n", false, Kind::None, 0, false},
        {"Transfer-Encoding: chunked, chunked\r\n", false, Kind::None, 0, false},
        {"Transfer-Encoding: xchunked\r\n", false, Kind::None, 0, false},
        {"Transfer-Encoding:\r\n", false, Kind::None, 0, false},
    };
    for (const Case& c : cases) {
        http::Framing framing;
        const std::string head = std::string("POST http://h/ HTTP/1.1\r\n") + c.fields + "\r\n";
        ASSERT_EQ(http::RequestFraming(Request(head), framing), c.ok) << c.fields;
        if (!c.ok) continue;
        EXPECT_EQ(framing.kind, c.kind) << c.fields;
        EXPECT_EQ(framing.length, c.length) << c.fields;
        EXPECT_EQ(framing.droppedLength, c.droppedLength) << c.fields;
    }
    // An HTTP/1.0 message with Transfer-Encoding has faulty framing whatever it says.
    http::Framing framing;
    EXPECT_FALSE(http::RequestFraming(Request("POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n"), framing));
}

TEST(HttpBody, AnswerFramingFollowsTheRequestAndTheStatus) {
    struct Case {
        const char* method;
        const char* head;
        bool ok;
        Kind kind;
        uint64_t length;
    };
    const Case cases[] = {
        {"GET", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", true, Kind::Length, 12},
        {"HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", true, Kind::None, 0},
        {"GET", "HTTP/1.1 204 No Content\r\nContent-Length: 12\r\n\r\n", true, Kind::None, 0},
        {"GET", "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", true, Kind::None, 0},
        {"GET", "HTTP/1.1 103 Early Hints\r\n\r\n", true, Kind::None, 0},
        {"GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 12\r\n\r\n", true, Kind::Chunked, 0},
        {"GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", true, Kind::ToClose, 0},
        {"GET", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", true, Kind::ToClose, 0},
        {"GET", "HTTP/1.1 200 OK\r\n\r\n", true, Kind::ToClose, 0},
        {"GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", false, Kind::None, 0},
        {"GET", "HTTP/1.1 200 OK\r\nContent-Length: five\r\n\r\n", false, Kind::None, 0},
    };
    for (const Case& c : cases) {
        http::Framing framing;
        ASSERT_EQ(http::ResponseFraming(Response(c.head), c.method, framing), c.ok) << c.head;
        if (!c.ok) continue;
        EXPECT_EQ(framing.kind, c.kind) << c.method << " " << c.head;
        EXPECT_EQ(framing.length, c.length) << c.head;
    }
}

TEST(HttpBody, ReaderFindsWhereTheBodyEnds) {
    struct Case {
        http::Framing framing;
        bool strict;
        std::string stream;  // the body, then what follows it
        size_t bodyLength;   // 0 with `failed`: refused on the way
        bool failed;
    };
    const http::Framing chunked{Kind::Chunked, 0, "chunked", false};
    const Case cases[] = {
        {{Kind::Length, 5, "", false}, true, "helloGET", 5, false},
        {{Kind::None, 0, "", false}, true, "GET", 0, false},
        {chunked, true, "5\r\nhello\r\nA;ext=1\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\nGET", 48, false},
        {chunked, true, "0\r\n\r\nGET", 5, false},
        {chunked, false, "5\nhello\n0\n\nGET", 11, false},
        // Lone LFs, a bare CR, a NUL in a request's chunk lines: refused, not guessed at.
        {chunked, true, "5\nhello\r\n0\r\n\r\n", 0, true},
        {chunked, true, "5\r\nhello\n0\r\n\r\n", 0, true},
        {chunked, true, "5;a\rb\r\nhello\r\n0\r\n\r\n", 0, true},
        {chunked, true, std::string("0\r\nX: a\0b\r\n\r\n", 13), 0, true},
        {chunked, true, "zz\r\n", 0, true},
        {chunked, true, "1234567890abcdef0\r\n", 0, true},
        {chunked, true, "5\r\nhelloXX", 0, true},
    };
    for (const Case& c : cases) {
        // Fed in one piece and byte by byte alike.
        for (size_t piece : {c.stream.size(), size_t{1}}) {
            http::BodyReader reader;
            reader.Start(c.framing, c.strict);
            size_t consumed = 0;
            for (size_t at = 0; at < c.stream.size() && !reader.Done() && !reader.Failed(); at += piece) {
                const size_t length = std::min(piece, c.stream.size() - at);
                const size_t used = reader.Consume(c.stream.data() + at, length);
                consumed += used;
                if (used < length) break;
            }
            EXPECT_EQ(reader.Failed(), c.failed) << c.stream;
            if (c.failed) continue;
            EXPECT_TRUE(reader.Done()) << c.stream;
            EXPECT_EQ(consumed, c.bodyLength) << c.stream << " piece " << piece;
        }
    }
    // To the close: everything is the body.
    http::BodyReader reader;
    reader.Start({Kind::ToClose, 0, "", false}, false);
    EXPECT_EQ(reader.Consume("abc", 3), 3u);
    EXPECT_TRUE(reader.EndsAtClose());
}

}  // namespace
