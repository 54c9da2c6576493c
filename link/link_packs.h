#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The JSON texts of the agent link, both ways: the packs the client sends and the agent
// reads, the reports the agent sends and the client reads. One builder and one reader
// for each.
namespace link {

// ---- Client to agent -------------------------------------------------------------------
// The contents the client inserts ("0", "1", Base64) hold no quote or backslash, so they
// go in as they are.

std::string BuildStopPack();
std::string BuildServerPack(const std::string& encodedLine);
// "1" rule-based, "0" global.
std::string BuildPacModePack(bool ruleMode);

struct ControlPack {
    enum class Type { Stop, Server, Mode, Other };
    Type type = Type::Other;
    std::string packtype;  // as received
    std::string content;   // "Packcontent"
};

// False when the payload is not a JSON object with a text "Packtype".
bool ParseControlPack(const std::string& payload, ControlPack& pack);

// ---- Agent to client -------------------------------------------------------------------

// The environment variable through which the client hands a new agent its one-time token.
constexpr char kAgentTokenVariable[] = "VEXA_AGENT_TOKEN";

// The agent's first frame on a new link: the one-time token it was started with, which
// proves to the client that this connection is the agent it launched.
std::string BuildHelloReport(const std::string& token);
// The token of a hello; false for anything else.
bool ParseHelloReport(const std::string& payload, std::string& token);

// `status` is "running" or "stopping"; `ruleMode` names the routing mode in "PacMode".
std::string BuildStatusReport(const std::string& status, bool ruleMode);
std::string BuildTrafficReport(int64_t sent, int64_t received);

struct UrlRecord {
    std::string method;
    std::string host;
    std::string url;
    std::string protocol;
    std::string agent;

    bool operator==(const UrlRecord&) const = default;
};
// One pack of visited URLs; it begins with {"Packtype":"1" as the client looks for it.
std::string BuildUrlRecordPack(const std::vector<UrlRecord>& records);

// A traffic report: ok only when "Type" is "traffic"; the counts are truncated toward
// zero (and held within 64 bits).
bool ParseTraffic(const std::string& payload, int64_t& sent, int64_t& received);
// A status report: ok only when "Type" is "status".
bool ParseStatus(const std::string& payload, std::string& status, std::string& pacMode);

struct Report {
    enum class Kind { Status, Traffic, UrlRecords };
    Kind kind = Kind::Status;
    std::string status;
    int64_t sent = 0;
    int64_t received = 0;
    std::vector<UrlRecord> records;

    bool operator==(const Report&) const = default;
};

// The reports of one received payload, as the client has always found them: the text up
// to its first zero byte is a traffic report when it contains `"Type":"traffic`, else a
// status report when it contains `"Type":"status`, else a run of packs, each beginning
// with `{"Packtype":"` and ending with "}" (Packtype "0" a status, "1" URL records). A
// piece that is not JSON ends the reading of the payload.
std::vector<Report> ReadReports(const std::string& payload);

// A JSON string literal (quotes included) the client's reader accepts whatever the bytes:
// control characters are escaped, bytes beyond ASCII are written as %XX.
std::string JsonText(const std::string& text);

}  // namespace link
