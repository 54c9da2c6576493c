/*
 * Appends the user's facts to the support address as name=value fields, escaping the texts on the
 * way, and decides whether an update is offered.
 */
#include "connection/support_page.h"

namespace {

std::string ShellSafe(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Unsigned, so bytes from 0x80 up, as in multibyte characters, do not compare as below
        // 0x20 and pass unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || byte == '"') {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string BuildSupportPageUrl(const std::string& supportUrl, const SupportPageFacts& facts) {
    // Whole megabytes, remainder dropped: 1572864 bytes show as 1MB.
    const int64_t megabytes = facts.availableBytes / 1024 / 1024;
    std::string url = supportUrl;
    // No separator is added before the first field, so supportUrl must already end with one.
    url += "設備號=" + ShellSafe(facts.deviceCode);
    url += "&用戶名=" + ShellSafe(facts.userName);
    url += "&套餐=" + ShellSafe(facts.planName);
    url += "&版本號=" + ShellSafe(facts.version);
    url += "&開始時間=" + ShellSafe(facts.startTime);
    url += "&到期時間=" + ShellSafe(facts.expiration);
    url += "&剩餘流量=" + std::to_string(megabytes) + "MB";
    url += std::string("&智能代理=") + (facts.ruleMode ? "是" : "否");
    url += "&服務器=" + ShellSafe(facts.groupName);
    url += "&IP=" + (facts.connected ? ShellSafe(facts.serverId) : std::string("未連接"));
    url += "&系統=" + ShellSafe(facts.osVersion);
    return url;
}

bool IsUpdateOffered(const std::string& clientVersion, const std::string& newestVersion, const std::string& updateUrl) {
    return clientVersion < newestVersion && !updateUrl.empty();
}
