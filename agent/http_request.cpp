#include "agent/http_request.h"

#include <algorithm>
#include <vector>

#include "link/server_line.h"

namespace http {
namespace {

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

bool ReadProxyRequest(const RequestHead& request, ProxyRequest& proxy) {
    if (request.Count("Host") > 1) return false;
    ProxyRequest result;
    std::string host;
    uint16_t port = 0;
    if (SameText(request.method, "CONNECT")) {
        result.tunnel = true;
        if (!SplitAuthority(request.target, 0, true, host, port)) return false;
        result.authority = request.target;
    } else {
        static const std::string scheme = "http://";
        if (request.target.size() > scheme.size() && SameText(request.target.substr(0, scheme.size()), "http://")) {
            const size_t pathStart = request.target.find_first_of("/?#", scheme.size());
            std::string authority = request.target.substr(scheme.size(), pathStart - scheme.size());
            const size_t at = authority.rfind('@');
            if (at != std::string::npos) authority = authority.substr(at + 1);
            if (!SplitAuthority(authority, 80, false, host, port)) return false;
            result.authority = authority;
            result.path = pathStart == std::string::npos ? "/" : request.target.substr(pathStart);
            if (result.path[0] != '/') result.path = "/" + result.path;
            const size_t fragment = result.path.find('#');
            if (fragment != std::string::npos) result.path.erase(fragment);
            result.url = request.target;
        } else if (request.target[0] == '/' && request.Find("Host")) {
            // Origin form with a Host header: a client that treats us as the origin's way in.
            if (!SplitAuthority(*request.Find("Host"), 80, false, host, port)) return false;
            result.authority = *request.Find("Host");
            result.path = request.target;
            result.url = "http://" + result.authority + request.target;
        } else {
            return false;
        }
    }
    if (!MakeNetAddress(host, port, result.destination)) return false;
    proxy = std::move(result);
    return true;
}

bool ClientKeepsConnection(const RequestHead& request) {
    // Old clients say it to a proxy in Proxy-Connection.
    const auto says = [&request](const char* option) {
        return request.Lists("Connection", option) || request.Lists("Proxy-Connection", option);
    };
    if (says("close")) return false;
    if (request.version == "HTTP/1.0") return says("keep-alive");
    return true;
}

std::string OriginHead(const RequestHead& request, const ProxyRequest& proxy, const Framing& framing, bool last) {
    // Ours to write: Host and the framing; the rest is hop-by-hop.
    std::vector<std::string> dropped = {"host", "content-length", "transfer-encoding", "connection",
                                        "proxy-connection", "proxy-authorization", "proxy-authenticate",
                                        "keep-alive", "te", "trailer", "upgrade"};
    for (std::string& name : request.ListOf("Connection")) dropped.push_back(std::move(name));
    std::string head = request.method + " " + proxy.path + " " + request.version + "\r\n";
    head += "Host: " + proxy.authority + "\r\n";
    for (const Header& header : request.headers) {
        const bool drop = std::any_of(dropped.begin(), dropped.end(),
                                      [&](const std::string& name) { return SameText(header.name, name.c_str()); });
        if (!drop) head += header.name + ": " + header.value + "\r\n";
    }
    if (framing.kind == Framing::Kind::Length) head += "Content-Length: " + std::to_string(framing.length) + "\r\n";
    if (framing.kind == Framing::Kind::Chunked) head += "Transfer-Encoding: " + framing.codings + "\r\n";
    if (last) head += "Connection: close\r\n";
    else if (request.version == "HTTP/1.0") head += "Connection: keep-alive\r\n";
    head += "\r\n";
    return head;
}

std::string OwnAnswer(const char* status) {
    const std::string body = std::string(status) + "\r\n";
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace http
