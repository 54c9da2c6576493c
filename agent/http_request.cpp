/*
 * Turns a client's HTTP/1.x proxy request into a destination and a head fit for the origin, then
 * follows the body to its end. HeadLength tells when a whole head has been buffered,
 * ParseRequestHead splits it, ReadProxyRequest finds where it leads, and RewriteHead builds what
 * is sent on for a request that is not a tunnel. BodyTracker is started from the same parsed head
 * and keeps its state between calls, so a body may arrive in pieces of any size. The two parsing
 * steps build a local result and leave the caller's object untouched on failure.
 */
#include "agent/http_request.h"

#include <algorithm>

#include "link/server_line.h"

namespace http {
namespace {

// Folds only ASCII letters, so the outcome does not depend on the locale. Both texts must end
// together: a mere prefix is no match.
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

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Accepts the characters HTTP allows in a method or header name: printable ASCII without spaces or
// separators, and at least one of them.
bool IsToken(const std::string& text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7F && c != '(' && c != ')' && c != '<' && c != '>' && c != '@' && c != ',' &&
               c != ';' && c != ':' && c != '\\' && c != '"' && c != '/' && c != '[' && c != ']' && c != '?' &&
               c != '=' && c != '{' && c != '}';
    });
}

// "host[:port]" with an optional bracketed IPv6 host.
bool SplitAuthority(const std::string& authority, uint16_t defaultPort, bool portRequired, std::string& host,
                    uint16_t& port) {
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        // The brackets stay part of the host: "[::1]:8080" gives "[::1]" and 8080. Only a colon
        // may follow the closing bracket.
        host = authority.substr(0, close + 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            portText = rest.substr(1);
        }
    } else {
        const size_t colon = authority.rfind(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            portText = authority.substr(colon + 1);
        } else {
            host = authority;
        }
    }
    if (host.empty()) return false;
    // A colon with nothing after it counts as no port: "example.com:" takes the default, or fails
    // where a port is required.
    if (portText.empty()) {
        if (portRequired) return false;
        port = defaultPort;
        return true;
    }
    return ParsePort(portText, port);
}

}  // namespace

// Header names match in any case, and the first of several equal ones wins. The pointer leads into
// `headers`, so it lasts only while they are unchanged.
const std::string* RequestHead::Find(const std::string& name) const {
    for (const Header& header : headers)
        if (SameText(header.name, name.c_str())) return &header.value;
    return nullptr;
}

// Returns the length up to and including the blank line, or 0 while the head is incomplete. Lines
// may end in CRLF or bare LF, and the earlier ending wins: "GET / HTTP/1.1" followed by two LFs
// gives 14 + 2 = 16.
size_t HeadLength(const std::string& buffer) {
    const size_t crlf = buffer.find("\r\n\r\n");
    const size_t lf = buffer.find("\n\n");
    size_t end = std::string::npos;
    if (crlf != std::string::npos) end = crlf + 4;
    if (lf != std::string::npos && (end == std::string::npos || lf + 2 < end)) end = lf + 2;
    return end == std::string::npos ? 0 : end;
}

bool ParseRequestHead(const std::string& head, RequestHead& request) {
    RequestHead parsed;
    size_t start = 0;
    bool first = true;
    while (start < head.size()) {
        size_t end = head.find('\n', start);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        if (first) {
            first = false;
            const size_t a = line.find(' ');
            const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
            if (b == std::string::npos || line.find(' ', b + 1) != std::string::npos) return false;
            parsed.method = line.substr(0, a);
            parsed.target = line.substr(a + 1, b - a - 1);
            parsed.version = line.substr(b + 1);
            if (!IsToken(parsed.method) || parsed.target.empty() || parsed.version.rfind("HTTP/1.", 0) != 0)
                return false;
            continue;
        }
        if (line[0] == ' ' || line[0] == '\t') {
            // An obsolete folded line continues the previous header.
            if (parsed.headers.empty()) return false;
            parsed.headers.back().value += " " + Trim(line);
            continue;
        }
        const size_t colon = line.find(':');
        // The name is checked untrimmed, so a space before the colon makes the whole head invalid.
        if (colon == std::string::npos || !IsToken(line.substr(0, colon))) return false;
        parsed.headers.push_back({line.substr(0, colon), Trim(line.substr(colon + 1))});
    }
    // Nothing but a blank line, or no input at all, is not a request.
    if (first) return false;
    request = std::move(parsed);
    return true;
}

bool ReadProxyRequest(const RequestHead& request, ProxyRequest& proxy) {
    ProxyRequest result;
    std::string host;
    uint16_t port = 0;
    if (SameText(request.method, "CONNECT")) {
        result.tunnel = true;
        if (!SplitAuthority(request.target, 0, true, host, port)) return false;
    } else {
        static const std::string scheme = "http://";
        if (request.target.size() > scheme.size() && SameText(request.target.substr(0, scheme.size()), "http://")) {
            const size_t pathStart = request.target.find_first_of("/?#", scheme.size());
            // Without a path, pathStart is npos and the count comes out huge, which substr cuts to
            // the end of the target.
            std::string authority = request.target.substr(scheme.size(), pathStart - scheme.size());
            const size_t at = authority.rfind('@');
            // User information before the last '@' is not part of the host.
            if (at != std::string::npos) authority = authority.substr(at + 1);
            if (!SplitAuthority(authority, 80, false, host, port)) return false;
            result.path = pathStart == std::string::npos ? "/" : request.target.substr(pathStart);
            if (result.path[0] != '/') result.path = "/" + result.path;
            const size_t fragment = result.path.find('#');
            if (fragment != std::string::npos) result.path.erase(fragment);
            result.url = request.target;
        } else if (request.target[0] == '/' && request.Find("Host")) {
            // Origin form with a Host header: a client that treats us as the origin's way in.
            if (!SplitAuthority(*request.Find("Host"), 80, false, host, port)) return false;
            result.path = request.target;
            result.url = "http://" + *request.Find("Host") + request.target;
        } else {
            return false;
        }
    }
    if (!MakeNetAddress(host, port, result.destination)) return false;
    proxy = std::move(result);
    return true;
}

// Leaves out the headers that concern only the link between client and proxy, together with those
// the client names in Connection. It needs the path from ReadProxyRequest, which stays empty for a
// tunnel.
std::string RewriteHead(const RequestHead& request, const ProxyRequest& proxy) {
    std::vector<std::string> dropped = {"connection", "proxy-connection", "proxy-authorization", "proxy-authenticate",
                                        "keep-alive", "te", "trailer", "upgrade"};
    if (const std::string* connection = request.Find("Connection")) {
        size_t start = 0;
        // The `<=` lets an empty last item through, to be skipped below as an empty name. For
        // "close, X-Trace", 14 characters long, `start` goes 0, 6, 15 and the loop ends with both
        // names dropped.
        while (start <= connection->size()) {
            size_t end = connection->find(',', start);
            if (end == std::string::npos) end = connection->size();
            std::string name = Trim(connection->substr(start, end - start));
            // Lower case is needed for the comparisons with the framing names that follow.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
            // Never drop the framing of the body we pass on.
            if (!name.empty() && name != "content-length" && name != "transfer-encoding" && name != "host")
                dropped.push_back(name);
            start = end + 1;
        }
    }
    std::string head = request.method + " " + proxy.path + " " + request.version + "\r\n";
    bool hasHost = false;
    for (const Header& header : request.headers) {
        const bool drop = std::any_of(dropped.begin(), dropped.end(),
                                      [&](const std::string& name) { return SameText(header.name, name.c_str()); });
        if (drop) continue;
        if (SameText(header.name, "host")) hasHost = true;
        head += header.name + ": " + header.value + "\r\n";
    }
    // An origin needs the host name, so one is built from the destination. IPv6 gets its brackets
    // back and port 80 is left out: ::1 with port 8080 gives "[::1]:8080".
    if (!hasHost) {
        std::string host = proxy.destination.kind == NetAddress::Kind::IPv6 ? "[" + proxy.destination.host + "]"
                                                                             : proxy.destination.host;
        if (proxy.destination.port != 80) host += ":" + std::to_string(proxy.destination.port);
        head += "Host: " + host + "\r\n";
    }
    head += "\r\n";
    return head;
}

// Chooses how the body's end will be found, and resets the counts so that a tracker can be started
// again for the next request. Transfer-Encoding takes precedence over Content-Length, and a
// request with neither has no body.
bool BodyTracker::Start(const RequestHead& request) {
    remaining = 0;
    sizeDigits = 0;
    if (const std::string* coding = request.Find("Transfer-Encoding")) {
        std::string value = *coding;
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        // Only a final "chunked" marks where the body ends: "gzip, chunked" is accepted, "chunked,
        // gzip" is refused.
        const size_t comma = value.rfind(',');
        if (Trim(comma == std::string::npos ? value : value.substr(comma + 1)) != "chunked") {
            state = State::Failed;
            return false;
        }
        state = State::ChunkSize;
        return true;
    }
    if (const std::string* length = request.Find("Content-Length")) {
        // Eighteen digits stay below 10^18, which fits 64 bits, so stoull cannot overflow or
        // throw.
        if (length->empty() || length->size() > 18 ||
            !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; })) {
            state = State::Failed;
            return false;
        }
        remaining = std::stoull(*length);
        state = remaining > 0 ? State::Fixed : State::Done;
        return true;
    }
    state = State::Done;
    return true;
}

// Returns how many of the bytes belong to the body, chunk framing included. It stops at the body's
// end, so with 5 bytes remaining and 8 given it returns 5 and the other 3 are left to the caller.
// After a failure the count includes the offending byte, so the caller must look at the state as
// well.
size_t BodyTracker::Consume(const char* data, size_t length) {
    size_t used = 0;
    while (used < length && state != State::Done && state != State::Failed) {
        if (state == State::Fixed || state == State::ChunkData) {
            // The minimum is taken in 64 bits before narrowing, so a large body is not cut short
            // where size_t has 32.
            const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining, length - used));
            used += take;
            remaining -= take;
            if (remaining == 0) state = state == State::Fixed ? State::Done : State::ChunkDataEnd;
            continue;
        }
        const char c = data[used++];
        // Framing is read byte by byte, so a break between buffers may fall anywhere. For "5",
        // CRLF, "hello", CRLF the states run ChunkSize, ChunkSizeEnd, ChunkData, ChunkDataEnd,
        // ChunkDataEndLf and back to ChunkSize.
        switch (state) {
        case State::ChunkSize: {
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit >= 0) {
                // Fifteen hex digits fill 60 bits, so the size cannot overflow; a sixteenth fails,
                // leading zeros included. `remaining` is 0 when a size begins, and "1A" makes it
                // 1, then 1 * 16 + 10 = 26.
                if (++sizeDigits > 15) state = State::Failed;
                remaining = remaining * 16 + static_cast<uint64_t>(digit);
            } else if (sizeDigits == 0) {
                state = State::Failed;
            } else if (c == ';' || c == ' ' || c == '\t') {
                state = State::ChunkExtension;
            } else if (c == '\r') {
                state = State::ChunkSizeEnd;
            } else if (c == '\n') {
                state = remaining == 0 ? State::Trailer : State::ChunkData;
            } else {
                state = State::Failed;
            }
            break;
        }
        case State::ChunkExtension:
            // The extension's text is ignored. At the end of the line, size 0 means the last chunk
            // and leads to the trailer.
            if (c == '\r') state = State::ChunkSizeEnd;
            else if (c == '\n') state = remaining == 0 ? State::Trailer : State::ChunkData;
            break;
        case State::ChunkSizeEnd:
            state = c != '\n' ? State::Failed : remaining == 0 ? State::Trailer : State::ChunkData;
            break;
        case State::ChunkDataEnd:
            if (c == '\r') state = State::ChunkDataEndLf;
            else if (c == '\n') state = State::ChunkSize;
            else state = State::Failed;
            // The next size line counts its digits afresh; `remaining` has already run down to 0.
            sizeDigits = 0;
            break;
        case State::ChunkDataEndLf:
            state = c == '\n' ? State::ChunkSize : State::Failed;
            sizeDigits = 0;
            break;
        case State::Trailer:
            // This state stands at the start of a line: a blank line ends the body, and anything
            // else is a trailer line to skip.
            if (c == '\r') state = State::TrailerLf;
            else if (c == '\n') state = State::Done;
            else state = State::TrailerLine;
            break;
        case State::TrailerLf: state = c == '\n' ? State::Done : State::Failed; break;
        case State::TrailerLine:
            // Back to the start of a line, where the next one may be the blank that ends the body.
            if (c == '\n') state = State::Trailer;
            break;
        default: break;
        }
    }
    return used;
}

}  // namespace http
