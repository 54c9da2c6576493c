#pragma once
#include <string>

#include "agent/http_body.h"
#include "agent/http_head.h"
#include "agent/net_address.h"

// Requests a browser sends to an HTTP proxy: where they go and the head the origin gets.
namespace http {

struct ProxyRequest {
    bool tunnel = false;  // CONNECT
    NetAddress destination;
    std::string authority;  // host[:port] as the target names it: the origin's Host
    std::string path;       // origin form, for a forwarded request
    std::string url;        // the absolute URL, for the visit record
};

// False for a target a proxy cannot serve (not absolute http://, a CONNECT without a port,
// a bad port, more than one Host): answer 400.
bool ReadProxyRequest(const RequestHead& request, ProxyRequest& proxy);

// Whether the client's connection may take another request after this one's answer: not
// after "Connection: close", nor for an HTTP/1.0 client that did not ask to keep it.
bool ClientKeepsConnection(const RequestHead& request);

// The head to send to the origin: the origin-form request line; Host the target's authority;
// the hop-by-hop fields left out (Connection and the fields it names, Proxy-*, Keep-Alive,
// TE, Trailer, Upgrade); the body's framing as decided, a Content-Length beside
// Transfer-Encoding left out; "Connection: close" when the exchange is the last, else
// "keep-alive" for an HTTP/1.0 request.
std::string OriginHead(const RequestHead& request, const ProxyRequest& proxy, const Framing& framing, bool last);

// An answer of our own in place of the origin's: the status as its text, and the client's
// connection closed after it.
std::string OwnAnswer(const char* status);

}  // namespace http
