/*
 * Carries a server description from client to agent as one encrypted text line and reads it back.
 * ComposeServerLine and EncodeServerLine make the text; DecodeServerLine undoes the encoding and
 * leaves the checking to ParseServerLine. The password is the one field that may hold blanks, so
 * the reader counts the other fields from the two ends of the line.
 */
#include "link/server_line.h"

#include <algorithm>
#include <vector>

#include "foundation/base64.h"
#include "foundation/des_cipher.h"

namespace {

// Two blanks in a row give an empty field between them, which lets ParseServerLine rebuild a
// password with a double blank exactly.
std::vector<std::string> SplitOnBlanks(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t blank = line.find(' ', start);
        if (blank == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
}

bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // As a plain char, a byte above 0x7F can be negative and would pass for a control
        // character.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

std::string ComposeServerLine(const ServerLineFields& fields) {
    if (fields.ports.empty() || fields.cipher.empty() || fields.password.empty()) return std::string();
    const std::string line = fields.host + " " + fields.ports + " " + fields.cipher + " " + fields.password + " " +
                             fields.localPort + " " + (fields.ruleMode ? "1" : "0");
    if (HasControlCharacter(line) || line.size() > kMaxServerLine) return std::string();
    return line;
}

std::string EncodeServerLine(const std::string& line) {
    std::vector<unsigned char> cipher;
    if (!DesEncryptCbc(reinterpret_cast<const unsigned char*>(line.data()), line.size(), cipher)) return std::string();
    return Base64Encode(cipher);
}

bool ParsePort(const std::string& text, uint16_t& port) {
    // Five digits at most keep value at or below 99999, so it cannot overflow; 65536 fits the
    // length but fails the range test, and 00080 gives 80.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool ParseServerLine(const std::string& line, ServerLine& server, std::string& error) {
    if (HasControlCharacter(line)) {
        error = "server line holds a control character";
        return false;
    }
    const std::vector<std::string> fields = SplitOnBlanks(line);
    if (fields.size() < 6) {
        error = "server line has " + std::to_string(fields.size()) + " fields";
        return false;
    }
    ServerLine parsed;
    parsed.host = fields[0];
    if (parsed.host.empty()) {
        error = "server line has no host";
        return false;
    }
    const std::string firstPort = fields[1].substr(0, fields[1].find(','));
    if (!ParsePort(firstPort, parsed.port)) {
        error = "server line has a bad server port";
        return false;
    }
    parsed.cipher = fields[2];
    const size_t last = fields.size() - 1;
    // Takes the fields from the fourth up to the third from the end. For "h 443 c p q 1080 1" last
    // is 6, so fields 3 and 4 join to "p q" and 1080 stays the local port.
    for (size_t i = 3; i + 2 <= last; ++i) {
        if (i > 3) parsed.password += ' ';
        parsed.password += fields[i];
    }
    if (!ParsePort(fields[last - 1], parsed.localPort)) {
        error = "server line has a bad local port";
        return false;
    }
    if (fields[last] == "1") parsed.ruleMode = true;
    else if (fields[last] == "0") parsed.ruleMode = false;
    else {
        error = "server line has a bad mode flag";
        return false;
    }
    // Written only now, so a failed parse leaves the caller's server as it was.
    server = parsed;
    return true;
}

bool DecodeServerLine(const std::string& encoded, ServerLine& server, std::string& error) {
    std::vector<unsigned char> cipher;
    if (!Base64Decode(encoded, cipher)) {
        error = "server line is not Base64";
        return false;
    }
    std::vector<unsigned char> plain;
    if (!DesDecryptCbc(cipher.data(), cipher.size(), plain)) {
        error = "server line does not decipher";
        return false;
    }
    // Built from both iterators, the string keeps zero bytes, which the control-character test
    // then refuses.
    return ParseServerLine(std::string(plain.begin(), plain.end()), server, error);
}
