#include "agent/profile.h"

#include <algorithm>

#include "agent/ascii_text.h"
#include "agent/net_address.h"
#include "link/server_line.h"

namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> SplitTrimmed(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

bool IsComment(const std::string& line) {
    return line.empty() || line[0] == '#' || line[0] == ';' || line.rfind("//", 0) == 0;
}

// A decimal number within [lowest, highest] and nothing else.
bool ParseCount(const std::string& text, unsigned lowest, unsigned highest, unsigned& number) {
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long value = std::stoul(text);
    if (value < lowest || value > highest) return false;
    number = static_cast<unsigned>(value);
    return true;
}

Policy PolicyOf(const std::string& name) {
    const std::string upper = LowerAscii(name);
    if (upper == "direct") return Policy::Direct;
    if (upper == "reject" || upper == "reject-tinygif") return Policy::Reject;
    return Policy::Proxy;  // any proxy or group name: the one server we have
}

}  // namespace

bool ParseCidr(const std::string& text, std::array<uint8_t, 16>& net, bool& v6, int& prefix) {
    const size_t slash = text.find('/');
    const std::string addressText = Trim(text.substr(0, slash));
    NetAddress address;
    if (!MakeNetAddress(addressText, 0, address) || address.kind == NetAddress::Kind::Domain) return false;
    v6 = address.kind == NetAddress::Kind::IPv6;
    const int bits = v6 ? 128 : 32;
    prefix = bits;
    if (slash != std::string::npos) {
        const std::string prefixText = Trim(text.substr(slash + 1));
        if (prefixText.empty() || prefixText.size() > 3 ||
            !std::all_of(prefixText.begin(), prefixText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        prefix = std::stoi(prefixText);
        if (prefix > bits) return false;
    }
    net = address.ip;
    return true;
}

bool ParseRule(const std::string& line, Rule& rule, std::string& why) {
    const std::vector<std::string> fields = SplitTrimmed(line, ',');
    const std::string type = LowerAscii(fields[0]);
    Rule parsed;
    if (type == "final") {
        if (fields.size() < 2 || fields[1].empty()) {
            why = "FINAL rule without a policy";
            return false;
        }
        parsed.type = Rule::Type::Final;
        parsed.policy = PolicyOf(fields[1]);
        rule = parsed;
        return true;
    }
    if (type != "domain" && type != "domain-suffix" && type != "domain-keyword" && type != "ip-cidr" &&
        type != "ip-cidr6") {
        why = "rule type " + fields[0] + " ignored";
        return false;
    }
    if (fields.size() < 3 || fields[1].empty() || fields[2].empty()) {
        why = "rule without a value or policy ignored";
        return false;
    }
    parsed.policy = PolicyOf(fields[2]);
    if (type == "ip-cidr" || type == "ip-cidr6") {
        parsed.type = Rule::Type::IpCidr;
        if (!ParseCidr(fields[1], parsed.net, parsed.v6, parsed.prefix)) {
            why = "bad IP-CIDR " + fields[1] + " ignored";
            return false;
        }
        parsed.value = fields[1];
    } else {
        parsed.type = type == "domain" ? Rule::Type::Domain
                      : type == "domain-suffix" ? Rule::Type::DomainSuffix
                                                : Rule::Type::DomainKeyword;
        parsed.value = LowerAscii(fields[1]);
        while (parsed.type == Rule::Type::DomainSuffix && !parsed.value.empty() && parsed.value[0] == '.')
            parsed.value.erase(0, 1);
    }
    rule = parsed;
    return true;
}

Profile ParseProfile(const std::string& text) {
    Profile profile;
    std::string section;
    bool sectionNoted = false;
    size_t start = 0;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) start = 3;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (IsComment(line)) continue;
        if (line.front() == '[' && line.back() == ']') {
            section = LowerAscii(Trim(line.substr(1, line.size() - 2)));
            sectionNoted = false;
            continue;
        }
        if (section == "general") {
            const size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = LowerAscii(Trim(line.substr(0, equals)));
            const std::string value = Trim(line.substr(equals + 1));
            if (key == "localport" && !profile.hasLinkPort) {
                profile.hasLinkPort = ParsePort(value, profile.linkPort);
                if (!profile.hasLinkPort) profile.notes.push_back("bad localport " + value);
            } else if (key == "max-connections" || key == "idle-timeout") {
                unsigned number = 0;
                if (!ParseCount(value, 1, key == "idle-timeout" ? 86400 : 1000000, number)) {
                    profile.notes.push_back("bad " + key + " " + value + " ignored");
                } else if (key == "idle-timeout") {
                    profile.idleTimeoutSeconds = number;
                } else {
                    profile.maxClients = number;
                }
            } else if (key == "skip-proxy" && profile.skipProxy.empty()) {
                for (const std::string& entry : SplitTrimmed(value, ','))
                    if (!entry.empty()) profile.skipProxy.push_back(entry);
            }
        } else if (section == "rule") {
            Rule rule;
            std::string why;
            if (ParseRule(line, rule, why)) profile.rules.push_back(rule);
            else profile.notes.push_back(why);
        } else if (!sectionNoted) {
            profile.notes.push_back("section [" + section + "] ignored");
            sectionNoted = true;
        }
    }
    return profile;
}
