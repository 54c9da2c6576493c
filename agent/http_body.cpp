#include "agent/http_body.h"

#include <algorithm>

namespace http {
namespace {

// The one agreed value of every Content-Length line ("5", "5, 5"); `present` false when
// there is none. False for a value that is not a decimal number or for differing ones.
bool ContentLength(const Fields& fields, uint64_t& length, bool& present) {
    present = fields.Find("Content-Length") != nullptr;
    if (!present) return true;
    const std::vector<std::string> values = fields.ListOf("Content-Length");
    if (values.empty()) return false;
    for (const std::string& value : values) {
        if (value.size() > 18 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (value != values.front()) {
            // "05" and "5" are one length too.
            if (std::stoull(value) != std::stoull(values.front())) return false;
        }
    }
    length = std::stoull(values.front());
    return true;
}

// Whether the codings end in chunked and name it only there.
bool EndsInChunked(const std::vector<std::string>& codings) {
    return !codings.empty() && codings.back() == "chunked" &&
           std::count(codings.begin(), codings.end(), "chunked") == 1;
}

std::string Joined(const std::vector<std::string>& codings) {
    std::string text;
    for (const std::string& coding : codings) text += (text.empty() ? "" : ", ") + coding;
    return text;
}

}  // namespace

bool RequestFraming(const RequestHead& request, Framing& framing) {
    Framing decided;
    if (request.Find("Transfer-Encoding")) {
        const std::vector<std::string> codings = request.ListOf("Transfer-Encoding");
        if (request.version == "HTTP/1.0" || !EndsInChunked(codings)) return false;
        decided.kind = Framing::Kind::Chunked;
        decided.codings = Joined(codings);
        decided.droppedLength = request.Find("Content-Length") != nullptr;
        framing = decided;
        return true;
    }
    bool present = false;
    if (!ContentLength(request, decided.length, present)) return false;
    decided.kind = present ? Framing::Kind::Length : Framing::Kind::None;
    framing = decided;
    return true;
}

bool ResponseFraming(const ResponseHead& response, const std::string& method, Framing& framing) {
    Framing decided;
    if (SameText(method, "HEAD") || response.status < 200 || response.status == 204 || response.status == 304) {
        framing = decided;
        return true;
    }
    if (response.Find("Transfer-Encoding")) {
        const std::vector<std::string> codings = response.ListOf("Transfer-Encoding");
        decided.codings = Joined(codings);
        decided.kind = EndsInChunked(codings) && response.version != "HTTP/1.0" ? Framing::Kind::Chunked
                                                                                 : Framing::Kind::ToClose;
        decided.droppedLength = response.Find("Content-Length") != nullptr;
        framing = decided;
        return true;
    }
    bool present = false;
    if (!ContentLength(response, decided.length, present)) return false;
    decided.kind = present ? Framing::Kind::Length : Framing::Kind::ToClose;
    framing = decided;
    return true;
}

void BodyReader::Start(const Framing& framing, bool strictLines) {
    strict = strictLines;
    remaining = 0;
    sizeDigits = 0;
    switch (framing.kind) {
    case Framing::Kind::None: state = State::Done; break;
    case Framing::Kind::Length:
        remaining = framing.length;
        state = remaining > 0 ? State::Fixed : State::Done;
        break;
    case Framing::Kind::Chunked: state = State::ChunkSize; break;
    case Framing::Kind::ToClose: state = State::ToClose; break;
    }
}

size_t BodyReader::Consume(const char* data, size_t length) {
    if (state == State::ToClose) return length;
    size_t used = 0;
    while (used < length && state != State::Done && state != State::Failed) {
        if (state == State::Fixed || state == State::ChunkData) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining, length - used));
            used += take;
            remaining -= take;
            if (remaining == 0) state = state == State::Fixed ? State::Done : State::ChunkDataEnd;
            continue;
        }
        const char c = data[used++];
        const State afterSize = remaining == 0 ? State::Trailer : State::ChunkData;
        switch (state) {
        case State::ChunkSize: {
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit >= 0) {
                if (++sizeDigits > 15) state = State::Failed;
                remaining = remaining * 16 + static_cast<uint64_t>(digit);
            } else if (sizeDigits == 0) {
                state = State::Failed;
            } else if (c == ';' || c == ' ' || c == '\t') {
                state = State::ChunkExtension;
            } else if (c == '\r') {
                state = State::ChunkSizeEnd;
            } else if (c == '\n') {
                state = LoneLf(afterSize);
            } else {
                state = State::Failed;
            }
            break;
        }
        case State::ChunkExtension:
            if (c == '\r') state = State::ChunkSizeEnd;
            else if (c == '\n') state = LoneLf(afterSize);
            else if (c == '\0') state = State::Failed;
            break;
        case State::ChunkSizeEnd: state = c == '\n' ? afterSize : State::Failed; break;
        case State::ChunkDataEnd:
            sizeDigits = 0;
            if (c == '\r') state = State::ChunkDataEndLf;
            else if (c == '\n') state = LoneLf(State::ChunkSize);
            else state = State::Failed;
            break;
        case State::ChunkDataEndLf: state = c == '\n' ? State::ChunkSize : State::Failed; break;
        case State::Trailer:
            if (c == '\r') state = State::TrailerEndLf;
            else if (c == '\n') state = LoneLf(State::Done);
            else if (c == '\0') state = State::Failed;
            else state = State::TrailerLine;
            break;
        case State::TrailerLine:
            if (c == '\r') state = State::TrailerLf;
            else if (c == '\n') state = LoneLf(State::Trailer);
            else if (c == '\0') state = State::Failed;
            break;
        case State::TrailerLf: state = c == '\n' ? State::Trailer : State::Failed; break;
        case State::TrailerEndLf: state = c == '\n' ? State::Done : State::Failed; break;
        default: break;
        }
    }
    return used;
}

}  // namespace http
