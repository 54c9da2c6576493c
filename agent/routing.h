#pragma once
#include <string>
#include <vector>

#include "agent/net_address.h"
#include "agent/profile.h"

// Where a destination goes: skip-proxy hosts always direct; global mode through the server;
// rule-based mode by the first matching rule, the server when none matches. Host names are
// never resolved to match IP rules, so no lookup leaves the machine on their account.
class Router {
public:
    Router(std::vector<std::string> skipProxy, std::vector<Rule> rules);

    Policy Decide(const NetAddress& destination, bool ruleMode) const;

private:
    bool Skipped(const NetAddress& destination) const;

    std::vector<std::string> skipProxy;  // lower case
    std::vector<Rule> rules;
};

// Case-insensitive match with '*' (any run) and '?' (one character).
bool WildcardMatch(const std::string& pattern, const std::string& text);
bool InCidr(const NetAddress& address, const std::array<uint8_t, 16>& net, bool v6, int prefix);
