#pragma once
#include <cstdint>
#include <string>

// The texts of the agent link: the packs we send and the agent's reports we read. The
// contents we insert ("0", "1", Base64) hold no quote or backslash, so they go in as
// they are.
class XVorPipeProtocol {
public:
    virtual ~XVorPipeProtocol() = default;

    static std::string BuildStopPack();
    static std::string BuildServerPack(const std::string& encodedLine);
    // "1" rule-based, "0" global.
    static std::string BuildPacModePack(bool ruleMode);

    // A traffic report: ok only when "Type" is "traffic"; the counts are truncated
    // toward zero.
    static bool ParseTraffic(const std::string& payload, int64_t& sent, int64_t& received);
    // A status report: ok only when "Type" is "status".
    static bool ParseStatus(const std::string& payload, std::string& status, std::string& pacMode);
};
