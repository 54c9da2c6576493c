#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/net_address.h"

// Requests a browser sends to an HTTP proxy: the head, where it goes, its origin-form
// rewrite and the extent of its body.
namespace http {

constexpr size_t kMaxHeadSize = 64 * 1024;

struct Header {
    std::string name;
    std::string value;
};

struct RequestHead {
    std::string method;
    std::string target;
    std::string version;
    std::vector<Header> headers;

    // The first header of that name (case-insensitive), or null.
    const std::string* Find(const std::string& name) const;
};

// The length of the head including its blank line, or 0 while it is incomplete.
size_t HeadLength(const std::string& buffer);

bool ParseRequestHead(const std::string& head, RequestHead& request);

struct ProxyRequest {
    bool tunnel = false;       // CONNECT
    NetAddress destination;
    std::string path;          // origin form, for a forwarded request
    std::string url;           // the absolute URL, for the visit record
};

// False for a target a proxy cannot serve (not absolute http://, a CONNECT without a port,
// a bad port): answer 400.
bool ReadProxyRequest(const RequestHead& request, ProxyRequest& proxy);

// The head to send to the origin: origin-form request line, hop-by-hop headers removed
// (Connection and the headers it names, Proxy-*, Keep-Alive, TE, Trailer, Upgrade), a Host
// header supplied when missing.
std::string RewriteHead(const RequestHead& request, const ProxyRequest& proxy);

// Follows a request body (Content-Length or chunked) through the bytes that follow the head.
class BodyTracker {
public:
    // False for a malformed Content-Length or an unknown transfer coding.
    bool Start(const RequestHead& request);
    // How many of `length` bytes belong to the body; the rest begins the next request.
    size_t Consume(const char* data, size_t length);
    bool Done() const { return state == State::Done; }
    bool Failed() const { return state == State::Failed; }

private:
    enum class State { Fixed, ChunkSize, ChunkExtension, ChunkSizeEnd, ChunkData, ChunkDataEnd, ChunkDataEndLf,
                       Trailer, TrailerLf, TrailerLine, Done, Failed };
    State state = State::Done;
    uint64_t remaining = 0;
    int sizeDigits = 0;
};

}  // namespace http
