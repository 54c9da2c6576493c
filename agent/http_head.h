#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The heads of HTTP/1 messages, requests and answers alike: the start line and the fields,
// read whole before anything of the message goes on.
namespace http {

// However a head arrives, a longer one is refused.
constexpr size_t kMaxHeadSize = 64 * 1024;

struct Header {
    std::string name;
    std::string value;
};

struct Fields {
    std::vector<Header> headers;

    // The first field of that name (case-insensitive), or null.
    const std::string* Find(const char* name) const;
    // How many lines carry that name.
    size_t Count(const char* name) const;
    // The elements of every line of that comma-separated list field, trimmed, in lower case,
    // empty ones left out ("Connection: close, X-A" gives "close", "x-a").
    std::vector<std::string> ListOf(const char* name) const;
    // Whether the list field names `element` (given in lower case).
    bool Lists(const char* name, const char* element) const;
};

struct RequestHead : Fields {
    std::string method;
    std::string target;
    std::string version;  // "HTTP/1.0", "HTTP/1.1"
};

struct ResponseHead : Fields {
    std::string version;
    int status = 0;
    std::string reason;
};

// The length of the head including its blank line, or 0 while it is incomplete. `from`: the
// bytes already looked at without finding the end.
size_t HeadLength(const std::string& buffer, size_t from = 0);

// A request head, strictly: every line ends in CRLF, and no field holds a bare CR or LF or
// a NUL, since a server behind us might read such a head otherwise than we do.
bool ParseRequestHead(const std::string& head, RequestHead& request);
// An answer head, as leniently as servers write them: a line may end in a lone LF, and
// blanks before a field's colon are dropped. A bare CR or a NUL is still refused.
bool ParseResponseHead(const std::string& head, ResponseHead& response);

bool SameText(const std::string& a, const char* b);
std::string TrimBlanks(const std::string& text);

}  // namespace http
