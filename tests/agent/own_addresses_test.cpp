/*
 * Checks that a destination is recognised as this machine however it is written. One test builds
 * OwnAddresses from fixed addresses and names, so its answers are the same everywhere; the other
 * reads the real machine. In both, a host text goes through MakeNetAddress first and Names then
 * judges the result.
 */
#include <gtest/gtest.h>

#include "agent/own_addresses.h"

namespace {

std::array<uint8_t, 16> Ip(const char* text) {
    std::array<uint8_t, 16> ip{};
    if (!ParseIPv4(text, ip.data())) ParseIPv6(text, ip.data());
    return ip;
}

}  // namespace

// Every way of naming this machine counts, and nothing else does.
TEST(OwnAddresses, NamesThisMachineInEveryForm) {
    // The first two lists run in step: false marks the IPv4 address, true the IPv6 one.
    const OwnAddresses own({Ip("192.168.7.5"), Ip("fd00::5")}, {false, true}, {"Desk-PC", "desk-pc.home.test"});
    struct Case {
        const char* host;
        bool own;
    };
    const Case cases[] = {
        {"127.0.0.1", true},      {"127.9.8.7", true},       {"0.0.0.0", true},
        {"192.168.7.5", true},    {"::1", true},             {"::", true},
        {"::ffff:127.0.0.1", true}, {"::ffff:192.168.7.5", true}, {"fd00::5", true},
        {"localhost", true},      {"LocalHost.", true},      {"a.b.localhost", true},
        {"desk-pc", true},        {"DESK-PC.home.test", true},
        // Numeric forms that a resolver reads as an address.
        {"127.1", true},          {"0x7f000001", true},      {"2130706433", true},
        {"192.168.7.6", false},   {"8.8.8.8", false},        {"::2", false},
        {"fd00::6", false},       {"example.test", false},   {"localhost.test", false},
        {"notlocalhost", false},  {"desk-pc2", false},       {"1.1", false},
    };
    for (const Case& c : cases) {
        NetAddress destination;
        ASSERT_TRUE(MakeNetAddress(c.host, 10801, destination)) << c.host;
        EXPECT_EQ(own.Names(destination), c.own) << c.host;
    }
}

// Read from the machine itself: loopback and its own host name at least.
TEST(OwnAddresses, ReadsThisMachine) {
    // Addresses differ from machine to machine, so only names that hold on each are checked.
    const OwnAddresses own = OwnAddresses::OfThisMachine();
    NetAddress destination;
    ASSERT_TRUE(MakeNetAddress("localhost", 80, destination));
    EXPECT_TRUE(own.Names(destination));
    char name[256];
    ASSERT_EQ(gethostname(name, sizeof name), 0);
    ASSERT_TRUE(MakeNetAddress(name, 80, destination));
    EXPECT_TRUE(own.Names(destination)) << name;
}
