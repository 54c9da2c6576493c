/*
 * Builds and reads the small JSON texts that client and agent exchange over the link. Outgoing
 * texts are put together by hand as strings, so their member order and spacing stay fixed, which
 * matters because ReadReports searches for exact pieces of text before it parses anything.
 * Incoming texts go through nlohmann::json without exceptions, and apart from a control pack's
 * type, a missing or mistyped member reads as empty or 0. Nothing here keeps state between calls.
 */
#include "link/link_packs.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace link {

namespace {

constexpr char kPackStart[] = "{\"Packtype\":\"";

std::string Pack(const char* packtype, const std::string& content) {
    return std::string("{\"Flag\":\"xvorpipepack\",\"Packtype\":\"") + packtype + "\",\"Packcontent\":\"" +
           content + "\"}";
}

// JSON objects read leniently, as the client reads every answer: an absent member, or one
// of another type, is the empty text or 0.
nlohmann::json ParseObject(const std::string& text) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    // Bad JSON parses to a discarded value, which is not an object either, so both cases end as
    // null. TextOf and Int64Of accept that null, because find on a non-object gives end().
    return doc.is_object() ? doc : nlohmann::json();
}

std::string TextOf(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int64_t Int64Of(const nlohmann::json& object, const char* name) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const auto found = object.find(name);
    if (found == object.end()) return 0;
    // Tested before is_number_integer, which is also true for unsigned values: 9223372036854775808
    // would otherwise come out negative instead of being held at kMax.
    if (found->is_number_unsigned()) {
        const uint64_t value = found->get<uint64_t>();
        return value > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(value);
    }
    if (found->is_number_integer()) return found->get<int64_t>();
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (std::isnan(value)) return 0;
        // As a double this limit rounds up to 2^63, the first value that no longer fits, so the
        // cast below sees only numbers in range; casting any other would be undefined. 2.9 becomes
        // 2 and -2.9 becomes -2.
        if (value >= 9223372036854775807.0) return kMax;
        if (value <= -9223372036854775808.0) return kMin;
        return static_cast<int64_t>(value);  // truncates toward zero
    }
    return 0;
}

// One piece of a run of packs; false when it is not JSON.
bool ReadPack(const std::string& piece, std::vector<Report>& reports) {
    // A piece without a closing brace at its very end, such as one cut short, is skipped and
    // counts as read, so the packs after it are still looked at.
    if (piece.empty() || piece.back() != '}') return true;
    const nlohmann::json pack = ParseObject(piece);
    if (pack.is_null()) return false;
    const std::string packtype = TextOf(pack, "Packtype");
    if (packtype == "0") {
        Report report;
        report.kind = Report::Kind::Status;
        report.status = TextOf(pack, "Status");
        reports.push_back(std::move(report));
    } else if (packtype == "1") {
        Report report;
        report.kind = Report::Kind::UrlRecords;
        const auto records = pack.find("Records");
        if (records != pack.end() && records->is_array()) {
            for (const nlohmann::json& item : *records) {
                // An item that is not an object still yields a record, with five empty texts, so
                // the records match the array one for one.
                const nlohmann::json fields = item.is_object() ? item : nlohmann::json::object();
                report.records.push_back({TextOf(fields, "Method"), TextOf(fields, "Host"), TextOf(fields, "Url"),
                                          TextOf(fields, "Protocal"), TextOf(fields, "Agent")});
            }
        }
        reports.push_back(std::move(report));
    }
    return true;
}

}  // namespace

std::string BuildStopPack() { return Pack("0", "1"); }

std::string BuildServerPack(const std::string& encodedLine) { return Pack("1", encodedLine); }

std::string BuildPacModePack(bool ruleMode) { return Pack("2", ruleMode ? "1" : "0"); }

bool ParseControlPack(const std::string& payload, ControlPack& pack) {
    const nlohmann::json doc = nlohmann::json::parse(payload, nullptr, false);
    if (!doc.is_object()) return false;
    const auto type = doc.find("Packtype");
    if (type == doc.end() || !type->is_string()) return false;
    // Reset only after the checks: a refused payload leaves the caller's pack alone, and a good
    // one keeps nothing from an earlier call. A packtype other than 0, 1 or 2 still succeeds, with
    // type Other.
    pack = ControlPack{};
    pack.packtype = type->get<std::string>();
    pack.content = TextOf(doc, "Packcontent");
    if (pack.packtype == "0") pack.type = ControlPack::Type::Stop;
    else if (pack.packtype == "1") pack.type = ControlPack::Type::Server;
    else if (pack.packtype == "2") pack.type = ControlPack::Type::Mode;
    return true;
}

std::string BuildHelloReport(const std::string& token) {
    return "{\"Type\":\"hello\",\"Token\":" + JsonText(token) + "}";
}

bool ParseHelloReport(const std::string& payload, std::string& token) {
    const nlohmann::json doc = ParseObject(payload);
    if (TextOf(doc, "Type") != "hello") return false;
    token = TextOf(doc, "Token");
    return true;
}

std::string BuildStatusReport(const std::string& status, bool ruleMode) {
    return "{\"Type\":\"status\",\"Status\":" + JsonText(status) + ",\"PacMode\":\"" + (ruleMode ? "1" : "0") +
           "\"}";
}

// No blank may follow the colon after "Type": ReadReports picks this report by the exact text
// "Type":"traffic. The counts are bare numbers, as Int64Of gives 0 for a quoted one.
std::string BuildTrafficReport(int64_t sent, int64_t received) {
    return "{\"Type\":\"traffic\",\"SendTraffic\":" + std::to_string(sent) +
           ",\"RecvTraffic\":" + std::to_string(received) + "}";
}

std::string BuildUrlRecordPack(const std::vector<UrlRecord>& records) {
    std::string pack = kPackStart;
    pack += "1\",\"Records\":[";
    bool first = true;
    for (const UrlRecord& record : records) {
        if (!first) pack += ',';
        first = false;
        pack += "{\"Method\":" + JsonText(record.method) + ",\"Host\":" + JsonText(record.host) +
                ",\"Url\":" + JsonText(record.url) + ",\"Protocal\":" + JsonText(record.protocol) +
                ",\"Agent\":" + JsonText(record.agent) + "}";
    }
    pack += "]}";
    return pack;
}

bool ParseTraffic(const std::string& payload, int64_t& sent, int64_t& received) {
    const nlohmann::json report = ParseObject(payload);
    if (TextOf(report, "Type") != "traffic") return false;
    sent = Int64Of(report, "SendTraffic");
    received = Int64Of(report, "RecvTraffic");
    return true;
}

bool ParseStatus(const std::string& payload, std::string& status, std::string& pacMode) {
    const nlohmann::json report = ParseObject(payload);
    if (TextOf(report, "Type") != "status") return false;
    status = TextOf(report, "Status");
    pacMode = TextOf(report, "PacMode");
    return true;
}

std::vector<Report> ReadReports(const std::string& payload) {
    const std::string text = payload.substr(0, payload.find('\0'));
    std::vector<Report> reports;
    if (text.find("\"Type\":\"traffic") != std::string::npos) {
        Report report;
        report.kind = Report::Kind::Traffic;
        if (ParseTraffic(text, report.sent, report.received)) reports.push_back(std::move(report));
        // Returns even when parsing failed, so a text with this marker is never searched for
        // packs.
        return reports;
    }
    if (text.find("\"Type\":\"status") != std::string::npos) {
        Report report;
        std::string pacMode;
        if (ParseStatus(text, report.status, pacMode)) reports.push_back(std::move(report));
        return reports;
    }
    if (payload.size() < 2) return reports;
    size_t current = text.find(kPackStart);
    while (current != std::string::npos) {
        // A piece runs up to the next pack start or to the end. JsonText escapes quotes, so a URL
        // holding this same text cannot split a pack.
        const size_t next = text.find(kPackStart, current + 1);
        if (!ReadPack(text.substr(current, next == std::string::npos ? std::string::npos : next - current), reports))
            break;
        current = next;
    }
    return reports;
}

std::string JsonText(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else if (byte >= 0x80) {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace link
