#include <gtest/gtest.h>

#include "link/server_line.h"
#include "foundation/base64.h"
#include "foundation/des_cipher.h"

namespace {

std::string Encode(const std::string& line) {
    std::vector<unsigned char> cipher;
    EXPECT_TRUE(DesEncryptCbc(reinterpret_cast<const unsigned char*>(line.data()), line.size(), cipher));
    return Base64Encode(cipher);
}

TEST(ServerLine, DecodesWhatAnIndependentDesAndBase64Produced) {
    // Made with pycryptodome under the built-in text-cipher key.
    ServerLine server;
    std::string error;
    ASSERT_TRUE(DecodeServerLine(
        "Rxe9InzylHZ15NwTWG7jiNsXS+hlatO0kTFzxwspyBcUxdnf2OHkyxEVt0jQg2m0tWclpHDrqEiLBAg9gnWdtw==", server, error))
        << error;
    EXPECT_EQ(server.host, "vpn.example.invalid");
    EXPECT_EQ(server.port, 8388);  // the first of the ports
    EXPECT_EQ(server.cipher, "aes-256-gcm");
    EXPECT_EQ(server.password, "s3cret");
    EXPECT_EQ(server.localPort, 10801);
    EXPECT_TRUE(server.ruleMode);

    // A password with blanks keeps them: the fields are counted from both ends.
    ASSERT_TRUE(DecodeServerLine("bcWzxnU1Xq/b+CihbzsMgxbVFRnGntuZIira/OIMPC6dQqGNpYO64PZvTsYz3tIrjwe/BPLlvBw=",
                                 server, error))
        << error;
    EXPECT_EQ(server.password, "a b  c");
    EXPECT_EQ(server.localPort, 10802);
    EXPECT_FALSE(server.ruleMode);
}

TEST(ServerLine, RefusesWhatCannotBeServed) {
    struct Case {
        std::string encoded;
        const char* why;
    };
    const Case cases[] = {
        {"not base64!", "not Base64"},
        {"QUJDREVGR0g=", "does not decipher"},  // 8 bytes that are no padded DES text
        {Encode("127.0.0.1 8388 aes-256-gcm pw 10801"), "5 fields"},
        {Encode(" 8388 aes-256-gcm pw 10801 1"), "no host"},
        {Encode("h 0 aes-256-gcm pw 10801 1"), "server port"},
        {Encode("h 70000 aes-256-gcm pw 10801 1"), "server port"},
        {Encode("h x,1 aes-256-gcm pw 10801 1"), "server port"},
        {Encode("h 1 aes-256-gcm pw 10801x 1"), "local port"},
        {Encode("h 1 aes-256-gcm pw 10801 2"), "mode flag"},
        {Encode("h\x01x 1 aes-256-gcm pw 10801 1"), "control character"},
        {Encode("h\r\nx 1 aes-256-gcm pw 10801 1"), "control character"},
    };
    for (const Case& c : cases) {
        ServerLine server;
        std::string error;
        EXPECT_FALSE(DecodeServerLine(c.encoded, server, error)) << c.encoded;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(error.find("pw"), std::string::npos) << "the password never shows in an error";
    }
}

// The client's line comes back whole through the agent's reader.
TEST(ServerLine, WhatTheClientComposesTheAgentReads) {
    ServerLineFields fields{"127.0.0.1", "18501,18502", "chacha20-ietf-poly1305", "a b", "10801", false};
    const std::string line = ComposeServerLine(fields);
    EXPECT_EQ(line, "127.0.0.1 18501,18502 chacha20-ietf-poly1305 a b 10801 0");
    ServerLine server;
    std::string error;
    ASSERT_TRUE(DecodeServerLine(EncodeServerLine(line), server, error)) << error;
    EXPECT_EQ(server.host, "127.0.0.1");
    EXPECT_EQ(server.port, 18501);
    EXPECT_EQ(server.cipher, "chacha20-ietf-poly1305");
    EXPECT_EQ(server.password, "a b");
    EXPECT_EQ(server.localPort, 10801);
    EXPECT_FALSE(server.ruleMode);
}

TEST(ServerLine, ClientComposesNothingItCannotSend) {
    const ServerLineFields good{"h", "1", "aes-256-gcm", "pw", "10801", true};
    EXPECT_EQ(ComposeServerLine(good), "h 1 aes-256-gcm pw 10801 1");
    const struct {
        const char* why;
        std::string ServerLineFields::*field;
        std::string value;
    } cases[] = {
        {"no ports", &ServerLineFields::ports, ""},
        {"no cipher", &ServerLineFields::cipher, ""},
        {"no password", &ServerLineFields::password, ""},
        {"zero byte in the host", &ServerLineFields::host, std::string("a\0b", 3)},
        {"line break in the host", &ServerLineFields::host, "a\r\nb"},
        {"tab in the password", &ServerLineFields::password, "p\tw"},
        {"longer than the encoder takes", &ServerLineFields::password, std::string(kMaxServerLine, 'x')},
    };
    for (const auto& c : cases) {
        ServerLineFields fields = good;
        fields.*c.field = c.value;
        EXPECT_EQ(ComposeServerLine(fields), "") << c.why;
    }
}

}  // namespace
