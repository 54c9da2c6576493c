#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The JSON texts of the agent link: the packs the client sends, the reports we send back.
namespace link {

struct ControlPack {
    enum class Type { Stop, Server, Mode, Other };
    Type type = Type::Other;
    std::string packtype;  // as received
    std::string content;   // "Packcontent"
};

// False when the payload is not a JSON object with a text "Packtype".
bool ParseControlPack(const std::string& payload, ControlPack& pack);

// `status` is "running" or "stopping"; `ruleMode` names the routing mode in "PacMode".
std::string BuildStatusReport(const std::string& status, bool ruleMode);
std::string BuildTrafficReport(int64_t sent, int64_t received);

struct UrlRecord {
    std::string method;
    std::string host;
    std::string url;
    std::string protocol;
    std::string agent;
};
// One pack of visited URLs; it begins with {"Packtype":"1" as the client looks for it.
std::string BuildUrlRecordPack(const std::vector<UrlRecord>& records);

// A JSON string literal (quotes included) the client's reader accepts whatever the bytes:
// control characters are escaped, bytes beyond ASCII are written as %XX.
std::string JsonText(const std::string& text);

}  // namespace link
