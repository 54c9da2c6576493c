#include "agent/link_packs.h"

#include <nlohmann/json.hpp>

namespace link {

bool ParseControlPack(const std::string& payload, ControlPack& pack) {
    const nlohmann::json doc = nlohmann::json::parse(payload, nullptr, false);
    if (!doc.is_object()) return false;
    const auto type = doc.find("Packtype");
    if (type == doc.end() || !type->is_string()) return false;
    pack = ControlPack{};
    pack.packtype = type->get<std::string>();
    const auto content = doc.find("Packcontent");
    if (content != doc.end() && content->is_string()) pack.content = content->get<std::string>();
    if (pack.packtype == "0") pack.type = ControlPack::Type::Stop;
    else if (pack.packtype == "1") pack.type = ControlPack::Type::Server;
    else if (pack.packtype == "2") pack.type = ControlPack::Type::Mode;
    return true;
}

std::string BuildStatusReport(const std::string& status, bool ruleMode) {
    return "{\"Type\":\"status\",\"Status\":" + JsonText(status) + ",\"PacMode\":\"" + (ruleMode ? "1" : "0") +
           "\"}";
}

std::string BuildTrafficReport(int64_t sent, int64_t received) {
    return "{\"Type\":\"traffic\",\"SendTraffic\":" + std::to_string(sent) +
           ",\"RecvTraffic\":" + std::to_string(received) + "}";
}

std::string BuildUrlRecordPack(const std::vector<UrlRecord>& records) {
    std::string pack = "{\"Packtype\":\"1\",\"Records\":[";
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
