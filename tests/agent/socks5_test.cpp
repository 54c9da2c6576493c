/*
 * Feeds hand-built byte strings to the SOCKS5 message readers and checks the reply builder. In the
 * protocol a greeting comes first, handled by ReadGreeting, and then a request, handled by
 * ReadRequest. Both readers look at whatever has arrived so far: they answer NeedMore for an
 * incomplete message, Bad for one they refuse, and Ok with the number of bytes used, so that a
 * caller can keep what follows.
 */
#include <gtest/gtest.h>

#include <string>

#include "agent/socks5.h"

namespace {

// Takes int so that a variable such as control, further down, can stand between the braces; a list
// of uint8_t would reject it as a narrowing conversion.
std::basic_string<uint8_t> Bytes(std::initializer_list<int> values) {
    std::basic_string<uint8_t> bytes;
    for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

TEST(Socks5, GreetingNeedsTheNoAuthenticationMethod) {
    size_t used = 0;
    bool noAuth = false;
    // Version 5, two methods (2 and 0), then an x that already belongs to the next message.
    auto greeting = Bytes({5, 2, 2, 0, 'x'});
    for (size_t length = 0; length < 4; ++length)
        EXPECT_EQ(socks5::ReadGreeting(greeting.data(), length, used, noAuth), socks5::Parse::NeedMore) << length;
    ASSERT_EQ(socks5::ReadGreeting(greeting.data(), greeting.size(), used, noAuth), socks5::Parse::Ok);
    // Two header bytes and two methods; the x is left unused.
    EXPECT_EQ(used, 4u);
    EXPECT_TRUE(noAuth);
    // Offering only method 2 is still a well-formed greeting. The parse succeeds and noAuth, true
    // from the call before, must be reset to false.
    greeting = Bytes({5, 1, 2});
    ASSERT_EQ(socks5::ReadGreeting(greeting.data(), greeting.size(), used, noAuth), socks5::Parse::Ok);
    EXPECT_FALSE(noAuth);
    greeting = Bytes({4, 1, 0});
    EXPECT_EQ(socks5::ReadGreeting(greeting.data(), greeting.size(), used, noAuth), socks5::Parse::Bad);
    // A greeting that offers no methods at all is malformed, not merely incomplete.
    greeting = Bytes({5, 0});
    EXPECT_EQ(socks5::ReadGreeting(greeting.data(), greeting.size(), used, noAuth), socks5::Parse::Bad);
}

TEST(Socks5, RequestsWithTheThreeAddressTypes) {
    struct Case {
        std::basic_string<uint8_t> request;
        NetAddress::Kind kind;
        const char* host;
        uint16_t port;
    };
    // Each request is version, command, a reserved zero, address type, address and port with the
    // high byte first, so 0x1F, 0x90 is 8080. The third sends an IPv4 address as a name and must
    // come out as IPv4. The IPv6 text is expected without zero compression.
    const Case cases[] = {
        {Bytes({5, 1, 0, 1, 127, 0, 0, 1, 0x1F, 0x90}), NetAddress::Kind::IPv4, "127.0.0.1", 8080},
        {Bytes({5, 1, 0, 3, 6, 'a', '.', 't', 'e', 's', 't', 0, 80}), NetAddress::Kind::Domain, "a.test", 80},
        {Bytes({5, 1, 0, 3, 8, '1', '0', '.', '0', '.', '0', '.', '1', 0, 80}), NetAddress::Kind::IPv4, "10.0.0.1", 80},
        {Bytes({5, 1, 0, 4, 0x20, 1, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0xBB}), NetAddress::Kind::IPv6,
         "2001:db8:0:0:0:0:0:1", 443},
    };
    for (const Case& c : cases) {
        // Every proper prefix, the empty one included, must ask for more instead of guessing or
        // failing.
        for (size_t length = 0; length < c.request.size(); ++length) {
            size_t used = 0;
            uint8_t command = 0, reply = 0;
            NetAddress destination;
            EXPECT_EQ(socks5::ReadRequest(c.request.data(), length, used, command, destination, reply),
                      socks5::Parse::NeedMore);
        }
        size_t used = 0;
        uint8_t command = 0, reply = 0;
        NetAddress destination;
        ASSERT_EQ(socks5::ReadRequest(c.request.data(), c.request.size(), used, command, destination, reply),
                  socks5::Parse::Ok);
        EXPECT_EQ(used, c.request.size());
        EXPECT_EQ(command, socks5::kCommandConnect);
        EXPECT_EQ(destination.kind, c.kind);
        EXPECT_EQ(destination.host, c.host);
        EXPECT_EQ(destination.port, c.port);
    }
}

TEST(Socks5, UnknownAddressTypesAndBadNamesAreRefused) {
    size_t used = 0;
    uint8_t command = 0, reply = 0;
    NetAddress destination;
    auto request = Bytes({5, 1, 0, 9, 1, 2, 3, 4, 0, 80});
    EXPECT_EQ(socks5::ReadRequest(request.data(), request.size(), used, command, destination, reply),
              socks5::Parse::Bad);
    EXPECT_EQ(reply, socks5::kAddressNotSupported);
    // A name of length zero.
    request = Bytes({5, 1, 0, 3, 0, 0, 80});
    EXPECT_EQ(socks5::ReadRequest(request.data(), request.size(), used, command, destination, reply),
              socks5::Parse::Bad);
    // A name with a control byte: a NUL would cut it short further on.
    for (int control : {0, 1, 0x1F, 0x7F, 0x20}) {
        // The declared length of 5 is right, so the byte in the middle is the only cause for
        // refusal. The blank, 0x20, is refused like the control bytes.
        request = Bytes({5, 1, 0, 3, 5, 'a', 'b', control, 'c', 'd', 0, 80});
        EXPECT_EQ(socks5::ReadRequest(request.data(), request.size(), used, command, destination, reply),
                  socks5::Parse::Bad)
            << control;
        EXPECT_NE(reply, socks5::kSucceeded);
    }
    // The explicit length of 10 is needed because the literal holds NUL bytes, at which a plain
    // conversion would stop. After version, code and reserved byte come address type 1 and an
    // all-zero address and port.
    EXPECT_EQ(socks5::BuildReply(socks5::kCommandNotSupported), std::string("\x05\x07\x00\x01\x00\x00\x00\x00\x00\x00", 10));
}

}  // namespace
