#pragma once
#include <cstdint>
#include <string>

// What the customer-support page is told about the user, in this order.
struct SupportPageFacts {
    std::string deviceCode;
    std::string userName;
    std::string planName;
    std::string version;
    std::string startTime;
    std::string expiration;
    int64_t availableBytes = 0;
    bool ruleMode = true;
    std::string groupName;
    bool connected = false;
    std::string serverId;
    std::string osVersion;
};

// The support address followed by the facts as query fields (ANSI code page). Only the
// bytes a shell address may not hold (control characters, blank, double quote) are
// percent-encoded.
std::string BuildSupportPageUrl(const std::string& supportUrl, const SupportPageFacts& facts);

// The client's version text sorts before the newest one (plain byte order) and there is
// a download address.
bool IsUpdateOffered(const std::string& clientVersion, const std::string& newestVersion, const std::string& updateUrl);
