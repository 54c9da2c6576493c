/*
 * Checks how profile text becomes settings and rules, and how destinations are then routed by
 * them. The sample text goes through ParseProfile, the resulting skipProxy list and rules build a
 * Router, and Decide is asked about addresses made by At, in rule mode and in global mode. The
 * later tests exercise the pieces beneath: wildcard and CIDR matching, address text parsing and
 * the Shadowsocks address header. Only constant text and the helper are shared, so the tests do
 * not depend on their order.
 */
#include <gtest/gtest.h>

#include "agent/profile.h"
#include "agent/routing.h"

namespace {

// The fixed port 80 reappears as the closing 0, 80 bytes of an expected header further down.
// EXPECT rather than ASSERT is needed, because a function that returns a value cannot use ASSERT;
// after a failed parse the test therefore goes on with whatever address holds.
NetAddress At(const std::string& host) {
    NetAddress address;
    EXPECT_TRUE(MakeNetAddress(host, 80, address)) << host;
    return address;
}

// As the client leaves it: written by the private-profile writer, CRLF lines, its host
// appended to skip-proxy after a comma.
const char kProfile[] =
    "\xEF\xBB\xBF# comment\r\n"
    "[General]\r\n"
    "loglevel = notify\r\n"
    "localport=50123\r\n"
    "skip-proxy = *.local, 192.168.0.0/16,,api.service.test\r\n"
    "[Proxy]\r\n"
    "Proxy = shadowsocks\r\n"
    "[Rule]\r\n"
    "; comment\r\n"
    "DOMAIN,exact.test,DIRECT\r\n"
    "DOMAIN-SUFFIX,.cn,DIRECT\r\n"
    "DOMAIN-KEYWORD,ads,REJECT\r\n"
    "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve\r\n"
    "IP-CIDR6,fc00::/7,DIRECT\r\n"
    "GEOIP,CN,DIRECT\r\n"
    "IP-CIDR,10.0.0.0/33,DIRECT\r\n"
    "DOMAIN,exact.test,REJECT\r\n"
    "FINAL,Proxy\r\n"
    "[MITM]\r\n";

TEST(Profile, ReadsGeneralAndRulesAndNotesWhatItIgnores) {
    const Profile profile = ParseProfile(kProfile);
    EXPECT_TRUE(profile.hasLinkPort);
    EXPECT_EQ(profile.linkPort, 50123);
    // The empty item between the two commas is dropped and the blank after the first comma is
    // trimmed. The last item sits at a CRLF, so a carriage return left on it would fail here.
    EXPECT_EQ(profile.skipProxy, (std::vector<std::string>{"*.local", "192.168.0.0/16", "api.service.test"}));
    // Nine rule lines less GEOIP and the /33 network leave seven. The repeated exact.test line is
    // kept, since order alone decides between the two.
    EXPECT_EQ(profile.rules.size(), 7u);
    // Notes come in the order of the text, with the section name in lower case.
    EXPECT_EQ(profile.notes, (std::vector<std::string>{"section [proxy] ignored", "rule type GEOIP ignored",
                                                       "bad IP-CIDR 10.0.0.0/33 ignored"}))
        << "an empty section is not worth a line";
    // Port 0 counts as no port. This text also ends its lines with a bare LF, unlike the sample
    // above.
    EXPECT_FALSE(ParseProfile("[General]\nlocalport = 0\n").hasLinkPort);
    EXPECT_FALSE(ParseProfile("[Other]\nlocalport = 5000\n").hasLinkPort);
}

TEST(Profile, ProxyLimitsHaveDefaultsAndRefuseNonsense) {
    const Profile defaults = ParseProfile("[General]\nlocalport = 5000\n");
    EXPECT_EQ(defaults.maxClients, 4096u);
    EXPECT_EQ(defaults.idleTimeoutSeconds, 60u);
    const Profile set = ParseProfile("[General]\nmax-connections = 50\nidle-timeout = 2\n");
    EXPECT_EQ(set.maxClients, 50u);
    EXPECT_EQ(set.idleTimeoutSeconds, 2u);
    // A refused value leaves the default standing and adds a note that quotes the key and the
    // value.
    const Profile bad = ParseProfile("[General]\nmax-connections = 0\nidle-timeout = -1\n");
    EXPECT_EQ(bad.maxClients, 4096u);
    EXPECT_EQ(bad.idleTimeoutSeconds, 60u);
    EXPECT_EQ(bad.notes, (std::vector<std::string>{"bad max-connections 0 ignored", "bad idle-timeout -1 ignored"}));
}

TEST(Routing, FirstMatchingRuleWinsInRuleModeAndGlobalModeProxiesAll) {
    const Profile profile = ParseProfile(kProfile);
    const Router router(profile.skipProxy, profile.rules);
    struct Case {
        const char* host;
        Policy ruleMode;
        Policy globalMode;
    };
    // DOMAIN matches the whole name only, so sub.exact.test falls through to FINAL. The suffix .cn
    // also covers the bare name cn, but not example.cnn. fd00::1 lies in fc00::/7 because 0xFD and
    // 0xFC differ only in their eighth bit.
    const Case cases[] = {
        {"exact.test", Policy::Direct, Policy::Proxy},          // the later REJECT line never wins
        {"EXACT.test", Policy::Direct, Policy::Proxy},
        {"sub.exact.test", Policy::Proxy, Policy::Proxy},
        {"www.example.cn", Policy::Direct, Policy::Proxy},
        {"cn", Policy::Direct, Policy::Proxy},
        {"example.cnn", Policy::Proxy, Policy::Proxy},
        {"myadserver.test", Policy::Reject, Policy::Proxy},
        {"10.1.2.3", Policy::Direct, Policy::Proxy},
        {"11.1.2.3", Policy::Proxy, Policy::Proxy},
        {"fd00::1", Policy::Direct, Policy::Proxy},
        {"[2001:db8::1]", Policy::Proxy, Policy::Proxy},
        // skip-proxy goes direct in both modes.
        {"printer.local", Policy::Direct, Policy::Direct},
        {"192.168.7.9", Policy::Direct, Policy::Direct},
        {"api.service.test", Policy::Direct, Policy::Direct},
        {"api.service.test.evil", Policy::Proxy, Policy::Proxy},
    };
    for (const Case& c : cases) {
        // The second argument picks the mode: true applies the rules, false is global mode.
        EXPECT_EQ(router.Decide(At(c.host), true), c.ruleMode) << c.host;
        EXPECT_EQ(router.Decide(At(c.host), false), c.globalMode) << c.host;
    }
    // A host name is never resolved to match IP rules.
    EXPECT_EQ(Router({}, {profile.rules[3]}).Decide(At("ten.test"), true), Policy::Proxy);
    // Without a FINAL line the server is the default.
    EXPECT_EQ(Router({}, {}).Decide(At("a.test"), true), Policy::Proxy);
}

TEST(Routing, WildcardsAndCidrEdges) {
    // The star may span dots, and letter case is ignored.
    EXPECT_TRUE(WildcardMatch("*.local", "a.b.LOCAL"));
    // The dot in the pattern is literal, so the bare name has nothing to match it.
    EXPECT_FALSE(WildcardMatch("*.local", "local"));
    EXPECT_TRUE(WildcardMatch("192.168.*", "192.168.1.1"));
    EXPECT_TRUE(WildcardMatch("h?st", "host"));
    EXPECT_FALSE(WildcardMatch("h?st", "hoost"));
    std::array<uint8_t, 16> net{};
    bool v6 = false;
    int prefix = 0;
    // A /12 fixes the first octet and the top four bits of the second: 16 to 31 share 0001, while
    // 32 starts with 0010.
    ASSERT_TRUE(ParseCidr("172.16.0.0/12", net, v6, prefix));
    EXPECT_TRUE(InCidr(At("172.31.255.255"), net, v6, prefix));
    EXPECT_FALSE(InCidr(At("172.32.0.0"), net, v6, prefix));
    // An IPv4 address written in its mapped IPv6 form does not match an IPv4 network.
    EXPECT_FALSE(InCidr(At("::ffff:172.16.0.1"), net, v6, prefix));
    // With a prefix of 0 no bits are compared, so every IPv4 address is inside.
    ASSERT_TRUE(ParseCidr("0.0.0.0/0", net, v6, prefix));
    EXPECT_TRUE(InCidr(At("8.8.8.8"), net, v6, prefix));
    EXPECT_FALSE(ParseCidr("example.test/8", net, v6, prefix));
    EXPECT_FALSE(ParseCidr("10.0.0.0/", net, v6, prefix));
}

TEST(NetAddressText, ParsesIPv4AndIPv6Forms) {
    uint8_t v6[16];
    // Five groups are written, so the double colon stands for three zero groups, bytes 4 to 9.
    // That puts ff00 at bytes 10 and 11.
    ASSERT_TRUE(ParseIPv6("2001:db8::ff00:42:8329", v6));
    EXPECT_EQ(v6[0], 0x20);
    EXPECT_EQ(v6[15], 0x29);
    EXPECT_EQ(v6[8], 0x00);
    EXPECT_EQ(v6[10], 0xFF);
    ASSERT_TRUE(ParseIPv6("::1", v6));
    EXPECT_EQ(v6[15], 1);
    ASSERT_TRUE(ParseIPv6("::ffff:10.1.2.3", v6));
    // The dotted tail fills the last four bytes, 12 to 15.
    EXPECT_EQ(v6[12], 10);
    for (const char* bad : {":", "1:2:3:4:5:6:7:8:9", "1::2::3", "12345::", "1:2:3:4:5:6:7:", "g::1"})
        EXPECT_FALSE(ParseIPv6(bad, v6)) << bad;
    uint8_t v4[4];
    EXPECT_TRUE(ParseIPv4("127.0.0.1", v4));
    for (const char* bad : {"256.0.0.1", "1.2.3", "1.2.3.4.5", "1..2.3", "01234.1.1.1", "a.b.c.d"})
        EXPECT_FALSE(ParseIPv4(bad, v4)) << bad;
    NetAddress name;
    ASSERT_TRUE(MakeNetAddress("example.test", 443, name));
    // Type 3, the name's length of 12, the name, then the port with its high byte first: 443 is
    // 0x01BB.
    EXPECT_EQ(ShadowsocksAddressHeader(name),
              (std::vector<uint8_t>{3, 12, 'e', 'x', 'a', 'm', 'p', 'l', 'e', '.', 't', 'e', 's', 't', 1, 0xBB}));
    EXPECT_EQ(ShadowsocksAddressHeader(At("10.0.0.1")), (std::vector<uint8_t>{1, 10, 0, 0, 1, 0, 80}));
    // One type byte, 16 address bytes and two port bytes make 19; the brackets are not part of the
    // address.
    EXPECT_EQ(ShadowsocksAddressHeader(At("[::1]")).size(), 19u);
    EXPECT_TRUE(MakeNetAddress("\xe4\xb8\xad.test", 443, name)) << "bytes above ASCII are not control bytes";
    // No control byte or blank in a host: a NUL would cut it short on the way.
    for (const std::string& bad : {std::string("a\0b.test", 8), std::string("a b.test"), std::string("a\x7f.test"),
                                   std::string("a\r\n.test")})
        EXPECT_FALSE(MakeNetAddress(bad, 80, name)) << bad;
}

}  // namespace
