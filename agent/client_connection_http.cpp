// The plain-HTTP side of a client connection: request heads read against the limit, each
// request taken up as one exchange on the route the serving state gives it, its answer
// passed on by its framing, the next request once that answer has gone whole.
#include "agent/client_connection.h"

#include "agent/server_dialer.h"

void ClientConnection::ReadHttpHead() {
    const size_t headLength = http::HeadLength(inbox, headScanned);
    headScanned = headLength > 0 ? 0 : inbox.size();
    // However the head arrives, whole or in pieces.
    if ((headLength > 0 ? headLength : inbox.size()) > http::kMaxHeadSize) {
        context.log.Write("refused an over-long HTTP request head");
        AnswerAndClose(http::OwnAnswer("431 Request Header Fields Too Large"));
    } else if (headLength > 0) {
        headAt = 0;
        HandleHead(headLength);
    }
}

void ClientConnection::HandleHead(size_t headLength) {
    http::RequestHead head;
    http::ProxyRequest request;
    if (!http::ParseRequestHead(inbox.substr(0, headLength), head) || !http::ReadProxyRequest(head, request)) {
        context.log.Write("refused a malformed proxy request");
        AnswerAndClose(http::OwnAnswer("400 Bad Request"));
        return;
    }
    inbox.erase(0, headLength);
    if (request.tunnel) {
        DropFarEnd();
        Open(request.destination, Via::HttpConnect);
        return;
    }
    if (!exchange) exchange = std::make_unique<http::HttpExchange>();
    if (!exchange->Begin(head, request)) {
        context.log.Write("refused a request whose body length is ambiguous or malformed");
        AnswerAndClose(http::OwnAnswer("400 Bad Request"));
        return;
    }
    // A kept far end serves the request when it goes where this one goes, the same way.
    if (farEnd && (request.destination.ToString() != destination.ToString() ||
                   !SameRoute(*routedBy, *context.state, request.destination)))
        DropFarEnd();
    const bool reusing = farEnd != nullptr;
    if (!farEnd) {
        Open(request.destination, Via::HttpForward);
        if (closed || stage != Stage::Forward) return;
    }
    Record(head, request);
    upOut = exchange->OriginHead();
    // A kept connection the origin closes as the request goes is no fault of the request:
    // one without a body is sent again on a new one.
    mayRetry = reusing && exchange->RequestWhole();
    AdvanceForward();
    PumpDown();
}

void ClientConnection::AdvanceForward() {
    while (!closed && stage == Stage::Forward && !farEndWriting) {
        if (!upOut.empty()) {
            const FarEnd::Progress progress =
                farEnd->Send(reinterpret_cast<const uint8_t*>(upOut.data()), upOut.size(), *this);
            if (progress == FarEnd::Progress::Failed) {
                Close();
                return;
            }
            ClientBytesSent();
            if (progress == FarEnd::Progress::Pending) {
                farEndWriting = true;  // `upOut` stays until it has gone
                return;
            }
            upOut.clear();
            continue;
        }
        if (exchange->Active() && !exchange->RequestWhole()) {
            if (inbox.empty()) return;
            const size_t used = exchange->TakeRequestBody(inbox.data(), inbox.size());
            if (exchange->RequestMalformed()) {
                context.log.Write("malformed chunked request body, connection closed");
                Close();
                return;
            }
            upOut.assign(inbox, 0, used);
            inbox.erase(0, used);
            // The request is on its way: time to ready the next connection to the server.
            if (exchange->RequestWhole() && policy == Policy::Proxy && context.dialer) context.dialer->Replenish();
            continue;
        }
        // The next request waits until this answer has gone to the client whole.
        if (exchange->Active() || client.Writing()) return;
        // Blank lines between requests are passed over.
        while (inbox.size() >= 2 && inbox[0] == '\r' && inbox[1] == '\n') {
            inbox.erase(0, 2);
            headScanned = 0;
        }
        if (inbox.empty()) {
            headAt = 0;
            // The client has said all it will: once its answers are out, the connection ends.
            if (upEnded) CloseAfterWrites();
            return;
        }
        if (headAt == 0) headAt = GetTickCount();
        ReadHttpHead();
        // A head cut short by the client's end is never whole.
        if (upEnded && !closed && stage == Stage::Forward && !exchange->Active()) CloseAfterWrites();
        return;
    }
}

void ClientConnection::Record(const http::RequestHead& head, const http::ProxyRequest& request) {
    link::UrlRecord record;
    record.method = head.method;
    record.host = request.authority;
    record.url = request.url;
    record.protocol = head.version;
    const std::string* agent = head.Find("User-Agent");
    if (agent) record.agent = *agent;
    context.urls.Add(std::move(record));
}

void ClientConnection::PassAnswer(const uint8_t* data, size_t length) {
    if (!exchange->Active()) {
        // Nothing was asked: an origin that speaks now cannot be given the next request.
        DropFarEnd();
        return;
    }
    std::string own;
    size_t passed = 0;
    const http::HttpExchange::Answer taken =
        exchange->TakeAnswer(reinterpret_cast<const char*>(data), length, own, passed);
    if (taken == http::HttpExchange::Answer::Bad) {
        context.log.Write(destination.ToString() + ": malformed or ambiguous answer, not passed on");
        GiveUpOnAnswer();
        return;
    }
    if (!own.empty()) {
        Answer(std::move(own));
    } else if (passed > 0 && client.Send(data, passed, farEnd) == AsyncSocket::Progress::Failed) {
        Close();
        return;
    }
    if (!closed && taken == http::HttpExchange::Answer::Done) FinishExchange();
}

void ClientConnection::FinishExchange() {
    if (!exchange->KeepOrigin()) DropFarEnd();
    if (!exchange->KeepClient()) {
        CloseAfterWrites();
        return;
    }
    AdvanceForward();
    PumpUp();
}

void ClientConnection::GiveUpOnAnswer() {
    DropFarEnd();
    // The client hears why while nothing of the answer has reached it; else it sees the end.
    if (!exchange->ClientHeard()) AnswerAndClose(http::OwnAnswer("502 Bad Gateway"));
    else CloseAfterWrites();
}

void ClientConnection::ForwardEnded(FarEnd::Read how) {
    if (!exchange->Active()) {
        // A kept far end gone between requests: the next one opens another.
        DropFarEnd();
    } else if (how != FarEnd::Read::Forged && mayRetry && !exchange->AnswerBegun()) {
        mayRetry = false;
        DropFarEnd();
        Open(destination, Via::HttpForward);
        if (closed || stage != Stage::Forward) return;
        upOut = exchange->OriginHead();
        AdvanceForward();
    } else if (how == FarEnd::Read::End && exchange->AnswerEnded() == http::HttpExchange::Answer::Done) {
        FinishExchange();
    } else {
        GiveUpOnAnswer();
    }
}
