#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// "vpnagent.conf": an INI in the style of a Surge profile. We read [General] (the link's
// "localport", "skip-proxy", and the proxy's limits "max-connections" and "idle-timeout" in
// seconds) and the [Rule] lines; everything else is noted and ignored.

enum class Policy { Direct, Reject, Proxy };

struct Rule {
    enum class Type { Domain, DomainSuffix, DomainKeyword, IpCidr, Final };
    Type type = Type::Final;
    std::string value;                 // lower-case domain text for the domain types
    std::array<uint8_t, 16> net{};     // IP-CIDR network
    bool v6 = false;
    int prefix = 0;
    Policy policy = Policy::Proxy;
};

struct Profile {
    bool hasLinkPort = false;
    uint16_t linkPort = 0;
    std::vector<std::string> skipProxy;  // entries as written, trimmed
    size_t maxClients = 4096;             // clients served at once
    unsigned idleTimeoutSeconds = 60;     // a quiet tunnel is closed after this, as ss-local does
    std::vector<Rule> rules;
    std::vector<std::string> notes;      // what was ignored, one line each
};

Profile ParseProfile(const std::string& text);

// One [Rule] line; false (with `why`) for an unknown type or a malformed line.
bool ParseRule(const std::string& line, Rule& rule, std::string& why);

// "a.b.c.d/n" or "v6/n"; a bare address is a full-length prefix.
bool ParseCidr(const std::string& text, std::array<uint8_t, 16>& net, bool& v6, int& prefix);
