/*
 * Decides whether a destination goes direct, through the server or nowhere. Decide tries the
 * skip-proxy list first, so an entry there beats even a Reject rule, and then walks the rules in
 * order. Host text is lower-cased once per decision for the rules, whose domain values are
 * expected in lower case.
 */
#include "agent/routing.h"

#include <algorithm>

#include "agent/ascii_text.h"

namespace {

bool EndsWithLabel(const std::string& host, const std::string& suffix) {
    if (host == suffix) return true;
    return host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           host[host.size() - suffix.size() - 1] == '.';
}

bool RuleMatches(const Rule& rule, const NetAddress& destination, const std::string& host) {
    switch (rule.type) {
    case Rule::Type::Final: return true;
    case Rule::Type::Domain: return destination.kind == NetAddress::Kind::Domain && host == rule.value;
    case Rule::Type::DomainSuffix:
        return destination.kind == NetAddress::Kind::Domain && EndsWithLabel(host, rule.value);
    case Rule::Type::DomainKeyword:
        return destination.kind == NetAddress::Kind::Domain && host.find(rule.value) != std::string::npos;
    case Rule::Type::IpCidr: return InCidr(destination, rule.net, rule.v6, rule.prefix);
    }
    return false;
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& text) {
    size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes behind it.
            // With "*.ab" and "x.a.ab", the try at index 1 fails on the second '.', and the one at
            // index 3 succeeds.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool InCidr(const NetAddress& address, const std::array<uint8_t, 16>& net, bool v6, int prefix) {
    if (address.kind == NetAddress::Kind::Domain) return false;
    if ((address.kind == NetAddress::Kind::IPv6) != v6) return false;
    int bits = prefix;
    // Compares whole bytes, then the leading bits of the last one: /20 uses masks FF, FF and F0. A
    // prefix of 0 matches every address of the family; above 128 it would run past the 16 bytes.
    for (size_t i = 0; bits > 0; ++i, bits -= 8) {
        const uint8_t mask = bits >= 8 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - bits));
        if ((address.ip[i] & mask) != (net[i] & mask)) return false;
    }
    return true;
}

Router::Router(std::vector<std::string> skip, std::vector<Rule> ruleList) : rules(std::move(ruleList)) {
    for (std::string& entry : skip) skipProxy.push_back(LowerAscii(entry));
}

bool Router::Skipped(const NetAddress& destination) const {
    const std::string host = LowerAscii(destination.host);
    for (const std::string& entry : skipProxy) {
        if (entry.find('/') != std::string::npos) {
            std::array<uint8_t, 16> net{};
            bool v6 = false;
            int prefix = 0;
            if (ParseCidr(entry, net, v6, prefix) && InCidr(destination, net, v6, prefix)) return true;
        } else if (entry.find_first_of("*?") != std::string::npos) {
            if (WildcardMatch(entry, host)) return true;
        } else if (entry == host) {
            return true;
        } else if (destination.kind != NetAddress::Kind::Domain) {
            NetAddress listed;
            // Compares the binary addresses, so that two spellings of one IPv6 address can match.
            // The port is given as 0 and plays no part.
            if (MakeNetAddress(entry, 0, listed) && listed.kind == destination.kind && listed.ip == destination.ip)
                return true;
        }
    }
    return false;
}

Policy Router::Decide(const NetAddress& destination, bool ruleMode) const {
    if (Skipped(destination)) return Policy::Direct;
    if (!ruleMode) return Policy::Proxy;
    const std::string host = LowerAscii(destination.host);
    for (const Rule& rule : rules)
        if (RuleMatches(rule, destination, host)) return rule.policy;
    return Policy::Proxy;
}
