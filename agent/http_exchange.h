#pragma once
#include <cstddef>
#include <string>

#include "agent/http_body.h"
#include "agent/http_head.h"
#include "agent/http_request.h"

namespace http {

// One request on a proxy client's connection and its answer, as bytes: the request's head
// rewritten for the origin and its body passed on as its framing says; the answer's heads
// read whole and rewritten for the client (interim ones passed on first), then its body
// followed to its end. Knows nothing of sockets or routes. One exchange at a time: the
// next request is taken once this answer is whole.
class HttpExchange {
public:
    // Takes a request; false when its framing is ambiguous or malformed (answer 400).
    bool Begin(const RequestHead& request, const ProxyRequest& proxy);
    // The head for the origin.
    const std::string& OriginHead() const { return originHead; }

    // How many of `length` bytes from the client belong to the request's body: they go on
    // as they are.
    size_t TakeRequestBody(const char* data, size_t length);
    bool RequestWhole() const { return requestBody.Done(); }
    bool RequestMalformed() const { return requestBody.Failed(); }

    enum class Answer { More, Done, Bad };
    // Bytes from the origin. When a head is among them, what goes to the client is in `own`:
    // the heads rewritten, and the body bytes behind them. Otherwise the first `passed` of
    // them go to the client as they are. Bytes past the answer's end are left over. Bad: the
    // answer cannot be passed on (a malformed or ambiguous head or body).
    Answer TakeAnswer(const char* data, size_t length, std::string& own, size_t& passed);
    // The origin has ended its side: Done when that ends the answer, Bad when it cuts it short.
    Answer AnswerEnded();

    // Begun and its answer not yet whole.
    bool Active() const { return active; }
    // Something of the answer has gone to the client: too late to answer in its place.
    bool ClientHeard() const { return heard; }
    // The origin has sent something of its answer.
    bool AnswerBegun() const { return answerBegun; }
    // After the answer: whether the client's connection takes another request, and whether
    // the origin's connection may carry it.
    bool KeepClient() const { return keepClient; }
    bool KeepOrigin() const { return keepOrigin; }

private:
    // Reads one whole head; false when it cannot be passed on.
    bool TakeHead(std::string& own);
    void Finish();

    bool active = false;
    bool heard = false;
    bool answerBegun = false;
    bool keepClient = false;
    bool keepOrigin = false;
    bool clientIsOld = false;  // HTTP/1.0
    bool lastRequest = false;  // the origin was told it is the last
    std::string method;
    std::string originHead;
    BodyReader requestBody;

    bool answerInBody = false;
    std::string answerHead;  // the answer's head while it arrives
    size_t headScanned = 0;
    BodyReader answerBody;
};

}  // namespace http
