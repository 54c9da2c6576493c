#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/http_head.h"

// Where an HTTP/1 message's body ends, decided once from its head (RFC 9112, section 6),
// then followed through the bytes that come after the head.
namespace http {

struct Framing {
    enum class Kind { None, Length, Chunked, ToClose };
    Kind kind = Kind::None;
    uint64_t length = 0;
    std::string codings;         // Transfer-Encoding as received, for a chunked body
    bool droppedLength = false;  // a Content-Length came with Transfer-Encoding
};

// A request's framing: chunked when Transfer-Encoding ends in chunked, else one agreed
// Content-Length, else no body. False when it is ambiguous or malformed: differing or bad
// Content-Length values, a Transfer-Encoding whose last coding is not chunked (or that names
// chunked twice), a Transfer-Encoding from an HTTP/1.0 client.
bool RequestFraming(const RequestHead& request, Framing& framing);

// An answer's framing, for a request with `method`: no body for HEAD and for 1xx, 204 and
// 304; chunked when Transfer-Encoding ends in chunked, to the close for any other
// Transfer-Encoding; else one agreed Content-Length; else to the close. False for differing
// or bad Content-Length values.
bool ResponseFraming(const ResponseHead& response, const std::string& method, Framing& framing);

// Follows a body through the bytes after its head. Strict follows chunked framing as a
// request must be written (every line ends in CRLF); otherwise a lone LF ends a line too.
class BodyReader {
public:
    void Start(const Framing& framing, bool strict);
    // How many of `length` bytes belong to the body; the rest follows it.
    size_t Consume(const char* data, size_t length);
    // Bytes up to the end of the stream: the end of a body that runs to the close.
    bool EndsAtClose() const { return state == State::ToClose; }
    bool Done() const { return state == State::Done; }
    bool Failed() const { return state == State::Failed; }

private:
    enum class State { Fixed, ChunkSize, ChunkExtension, ChunkSizeEnd, ChunkData, ChunkDataEnd, ChunkDataEndLf,
                       Trailer, TrailerLine, TrailerLf, TrailerEndLf, ToClose, Done, Failed };
    // A lone LF has ended a line: `next` when that may be, else the body is malformed.
    State LoneLf(State next) const { return strict ? State::Failed : next; }

    State state = State::Done;
    bool strict = true;
    uint64_t remaining = 0;
    int sizeDigits = 0;
};

}  // namespace http
