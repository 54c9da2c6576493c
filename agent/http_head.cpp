#include "agent/http_head.h"

#include <algorithm>

#include "agent/ascii_text.h"

namespace http {
namespace {

bool IsToken(const std::string& text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7F && c != '(' && c != ')' && c != '<' && c != '>' && c != '@' && c != ',' &&
               c != ';' && c != ':' && c != '\\' && c != '"' && c != '/' && c != '[' && c != ']' && c != '?' &&
               c != '=' && c != '{' && c != '}';
    });
}

// The lines of a head up to its blank line, without their ends. False for a CR that ends
// no line, a NUL, or (strict) a line that ends in a lone LF.
bool SplitLines(const std::string& head, bool strict, std::vector<std::string>& lines) {
    size_t start = 0;
    while (start < head.size()) {
        size_t end = head.find('\n', start);
        if (end == std::string::npos) end = head.size();
        size_t length = end - start;
        if (length > 0 && head[end - 1] == '\r') --length;
        else if (strict && end < head.size()) return false;
        std::string line = head.substr(start, length);
        if (line.find('\r') != std::string::npos || line.find('\0') != std::string::npos) return false;
        start = end + 1;
        if (line.empty()) return true;
        lines.push_back(std::move(line));
    }
    return true;
}

bool ReadFields(const std::vector<std::string>& lines, bool strict, Fields& fields) {
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line[0] == ' ' || line[0] == '\t') {
            // An obsolete folded line continues the previous field, joined by a blank.
            if (fields.headers.empty()) return false;
            fields.headers.back().value += " " + TrimBlanks(line);
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return false;
        std::string name = line.substr(0, colon);
        // A request with blanks before the colon is refused; an answer loses them.
        if (!strict) name = TrimBlanks(name);
        if (!IsToken(name)) return false;
        fields.headers.push_back({std::move(name), TrimBlanks(line.substr(colon + 1))});
    }
    return true;
}

bool IsVersion(const std::string& text) {
    return text.size() == 8 && text.compare(0, 7, "HTTP/1.") == 0 && text[7] >= '0' && text[7] <= '9';
}

}  // namespace

bool SameText(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return i == a.size() && b[i] == 0;
}

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const std::string* Fields::Find(const char* name) const {
    for (const Header& header : headers)
        if (SameText(header.name, name)) return &header.value;
    return nullptr;
}

size_t Fields::Count(const char* name) const {
    return static_cast<size_t>(
        std::count_if(headers.begin(), headers.end(), [name](const Header& h) { return SameText(h.name, name); }));
}

std::vector<std::string> Fields::ListOf(const char* name) const {
    std::vector<std::string> elements;
    for (const Header& header : headers) {
        if (!SameText(header.name, name)) continue;
        size_t start = 0;
        while (start <= header.value.size()) {
            size_t end = header.value.find(',', start);
            if (end == std::string::npos) end = header.value.size();
            std::string element = LowerAscii(TrimBlanks(header.value.substr(start, end - start)));
            if (!element.empty()) elements.push_back(std::move(element));
            start = end + 1;
        }
    }
    return elements;
}

bool Fields::Lists(const char* name, const char* element) const {
    const std::vector<std::string> elements = ListOf(name);
    return std::find(elements.begin(), elements.end(), element) != elements.end();
}

size_t HeadLength(const std::string& buffer, size_t from) {
    // Step back over the part of an end that may already have been there.
    const size_t start = from > 3 ? from - 3 : 0;
    for (size_t lf = buffer.find('\n', start); lf != std::string::npos; lf = buffer.find('\n', lf + 1)) {
        // A blank line: LF, or CR LF, right after the LF before. A lone LF is found here and
        // refused by the strict parser, rather than waited past.
        if (lf >= 1 && buffer[lf - 1] == '\n') return lf + 1;
        if (lf >= 2 && buffer[lf - 1] == '\r' && buffer[lf - 2] == '\n') return lf + 1;
    }
    return 0;
}

bool ParseRequestHead(const std::string& head, RequestHead& request) {
    std::vector<std::string> lines;
    if (!SplitLines(head, true, lines) || lines.empty()) return false;
    RequestHead parsed;
    const std::string& first = lines[0];
    const size_t a = first.find(' ');
    const size_t b = a == std::string::npos ? a : first.find(' ', a + 1);
    if (b == std::string::npos || first.find(' ', b + 1) != std::string::npos) return false;
    parsed.method = first.substr(0, a);
    parsed.target = first.substr(a + 1, b - a - 1);
    parsed.version = first.substr(b + 1);
    if (!IsToken(parsed.method) || parsed.target.empty() || !IsVersion(parsed.version)) return false;
    if (!ReadFields(lines, true, parsed)) return false;
    request = std::move(parsed);
    return true;
}

bool ParseResponseHead(const std::string& head, ResponseHead& response) {
    std::vector<std::string> lines;
    if (!SplitLines(head, false, lines) || lines.empty()) return false;
    ResponseHead parsed;
    const std::string& first = lines[0];
    parsed.version = first.substr(0, 8);
    if (!IsVersion(parsed.version) || first.size() < 12 || first[8] != ' ') return false;
    int status = 0;
    for (size_t i = 9; i < 12; ++i) {
        if (first[i] < '0' || first[i] > '9') return false;
        status = status * 10 + (first[i] - '0');
    }
    if (status < 100) return false;
    if (first.size() > 12) {
        if (first[12] != ' ') return false;
        parsed.reason = first.substr(13);
    }
    parsed.status = status;
    if (!ReadFields(lines, false, parsed)) return false;
    response = std::move(parsed);
    return true;
}

}  // namespace http
