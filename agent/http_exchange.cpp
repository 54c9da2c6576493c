#include "agent/http_exchange.h"

#include <algorithm>
#include <vector>

namespace http {
namespace {

// An answer's head for the client: in our own version, without the hop-by-hop fields (and
// without a Content-Length that came beside Transfer-Encoding), with our own word on the
// connection when there is one to say.
std::string ClientHead(const ResponseHead& response, bool droppedLength, const char* connection) {
    std::vector<std::string> dropped = {"connection", "proxy-connection", "keep-alive", "te", "upgrade",
                                        "proxy-authenticate"};
    for (std::string& name : response.ListOf("Connection")) dropped.push_back(std::move(name));
    if (droppedLength) dropped.push_back("content-length");
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const Header& header : response.headers) {
        const bool drop = std::any_of(dropped.begin(), dropped.end(),
                                      [&](const std::string& name) { return SameText(header.name, name.c_str()); });
        if (!drop) head += header.name + ": " + header.value + "\r\n";
    }
    if (connection) head += std::string("Connection: ") + connection + "\r\n";
    head += "\r\n";
    return head;
}

}  // namespace

bool HttpExchange::Begin(const RequestHead& request, const ProxyRequest& proxy) {
    Framing framing;
    if (!RequestFraming(request, framing)) return false;
    method = request.method;
    clientIsOld = request.version == "HTTP/1.0";
    // A request framed two ways is the last on its connection, whichever way was meant.
    keepClient = ClientKeepsConnection(request) && !framing.droppedLength;
    lastRequest = !keepClient;
    keepOrigin = false;
    originHead = http::OriginHead(request, proxy, framing, lastRequest);
    requestBody.Start(framing, true);
    active = true;
    heard = false;
    answerBegun = false;
    answerInBody = false;
    answerHead.clear();
    headScanned = 0;
    return true;
}

size_t HttpExchange::TakeRequestBody(const char* data, size_t length) { return requestBody.Consume(data, length); }

HttpExchange::Answer HttpExchange::TakeAnswer(const char* data, size_t length, std::string& own, size_t& passed) {
    own.clear();
    passed = 0;
    if (length > 0) answerBegun = true;
    size_t at = 0;
    while (at < length && active) {
        if (!answerInBody) {
            const size_t before = answerHead.size();
            const size_t take = std::min(length - at, kMaxHeadSize + 1 - before);
            answerHead.append(data + at, take);
            const size_t end = HeadLength(answerHead, headScanned);
            if (end == 0) {
                if (answerHead.size() > kMaxHeadSize) return Answer::Bad;
                headScanned = answerHead.size();
                at += take;
                continue;
            }
            if (end > kMaxHeadSize) return Answer::Bad;
            at += end - before;
            answerHead.resize(end);
            if (!TakeHead(own)) return Answer::Bad;
            continue;
        }
        const size_t used = answerBody.Consume(data + at, length - at);
        if (answerBody.Failed()) return Answer::Bad;
        // Body bytes straight from the origin's buffer, unless a head came before them.
        if (at == 0 && own.empty()) passed = used;
        else own.append(data + at, used);
        at += used;
        if (answerBody.Done()) Finish();
    }
    if (!own.empty() || passed > 0) heard = true;
    if (active) return Answer::More;
    // An origin that sends more than its answer cannot be trusted with the next request.
    if (at < length) keepOrigin = false;
    return Answer::Done;
}

bool HttpExchange::TakeHead(std::string& own) {
    ResponseHead response;
    const bool parsed = ParseResponseHead(answerHead, response);
    answerHead.clear();
    headScanned = 0;
    if (!parsed) return false;
    if (response.status < 200) {
        // We never ask to switch protocols; an HTTP/1.0 client knows no interim answers.
        if (response.status == 101) return false;
        if (!clientIsOld) own += ClientHead(response, false, nullptr);
        return true;
    }
    Framing framing;
    if (!ResponseFraming(response, method, framing)) return false;
    // An answer that ends with its connection ends the client's too; an HTTP/1.0 client
    // cannot read a chunked one to its end.
    if (framing.kind == Framing::Kind::ToClose || (clientIsOld && framing.kind == Framing::Kind::Chunked))
        keepClient = false;
    // Between HTTP/1.0 ends a connection stays only when both said keep-alive.
    const bool originKeeps = response.version == "HTTP/1.0" || clientIsOld ? response.Lists("Connection", "keep-alive")
                                                                           : !response.Lists("Connection", "close");
    keepOrigin = !lastRequest && originKeeps && framing.kind != Framing::Kind::ToClose && !framing.droppedLength;
    own += ClientHead(response, framing.droppedLength, !keepClient ? "close" : clientIsOld ? "keep-alive" : nullptr);
    answerBody.Start(framing, false);
    answerInBody = true;
    if (answerBody.Done()) Finish();
    return true;
}

HttpExchange::Answer HttpExchange::AnswerEnded() {
    keepOrigin = false;
    if (answerInBody && answerBody.EndsAtClose()) {
        Finish();
        return Answer::Done;
    }
    return Answer::Bad;
}

void HttpExchange::Finish() {
    active = false;
    // Answered before the request was whole: where the next request would begin is unsure.
    if (!requestBody.Done()) {
        keepClient = false;
        keepOrigin = false;
    }
}

}  // namespace http
