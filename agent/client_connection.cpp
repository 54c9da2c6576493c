#include "agent/client_connection.h"

#include <algorithm>

#include "agent/random_bytes.h"
#include "agent/server_dialer.h"
#include "agent/socks5.h"

namespace {

// A request not read whole, or a far end not connected and answering, by then: closed.
constexpr DWORD kRequestDeadlineMs = 10000;
constexpr DWORD kFarEndDeadlineMs = 10000;
// A connection this quiet gives its read buffers back: it may stay idle for long.
constexpr DWORD kQuietAfterMs = 1000;

// Used in log lines and also in `forwardKey`, so two policies must not share a name.
const char* PolicyName(Policy policy) {
    return policy == Policy::Direct ? "direct" : policy == Policy::Reject ? "reject" : "server";
}

const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

}  // namespace

ClientConnection::ClientConnection(ServingContext& shared)
    : LoopObject(shared.loop), context(shared), client(*this, *this, shared.buffers) {}

void ClientConnection::Start(AttachedSocket accepted) {
    ScopedHold hold(*this);  // the first bytes may end it at once
    context.connections.Add(this);
    startedAt = GetTickCount();
    MarkActive();
    // A client usually sends its request right after connecting: read at once.
    client.Adopt(accepted);
    PumpUp();
}

void ClientConnection::MarkActive() {
    lastActivity = GetTickCount();
    // Lets CheckDeadlines quieten the sockets again after the next pause.
    quiet = false;
}

DWORD ClientConnection::QuietFor(DWORD now) const {
    const DWORD sinceActivity = now - lastActivity;
    return farEnd ? std::min(sinceActivity, now - farEnd->LastArrival()) : sinceActivity;
}

void ClientConnection::Close() {
    if (closed) return;
    // Set before anything is torn down, so a second call does nothing and loops further up the
    // stack stop. Release comes last, as it gives up the connection's own hold.
    closed = true;
    context.connections.Remove(this);
    DropFarEnd();
    client.Close();
    Release();
}

void ClientConnection::DropFarEnd() {
    if (!farEnd) return;
    farEnd->Close();
    farEnd = nullptr;
    // A write of `upOut` may still be reading it: its bytes stay as long as the connection.
    if (farEndWriting) retired.push_back(std::move(upOut));
    farEndWriting = false;
    upOut.clear();
}

// ---- reading the client -------------------------------------------------------------------

void ClientConnection::OnReadable(AsyncSocket&) { PumpUp(); }

void ClientConnection::PumpUp() {
    ScopedHold hold(*this);
    while (!closed) {
        switch (stage) {
        case Stage::Sniffing:
        case Stage::SocksGreeting:
        case Stage::SocksRequest:
        case Stage::HttpHead: break;
        case Stage::Tunnel:
            if (farEndWriting || upEnded) return;
            break;
        case Stage::Forward:
            // A bounded part of a body, or the next request waiting its turn.
            if (farEndWriting || upEnded || inbox.size() > http::kMaxHeadSize) return;
            break;
        case Stage::Opening:
        case Stage::Closing: return;
        }
        const uint8_t* data = nullptr;
        size_t got = 0;
        switch (client.Receive(data, got)) {
        case AsyncSocket::Read::Data: break;
        case AsyncSocket::Read::Wait: return;
        case AsyncSocket::Read::End: ClientEnded(); return;
        case AsyncSocket::Read::Failed: Close(); return;
        }
        MarkActive();
        if (stage == Stage::Tunnel) {
            // The bytes stay in the client socket's buffer, lent, until the far end has them.
            const FarEnd::Progress progress = farEnd->Send(data, got, *this);
            if (progress == FarEnd::Progress::Failed) {
                Close();
                return;
            }
            ClientBytesSent();
            if (progress == FarEnd::Progress::Pending) farEndWriting = true;
            continue;
        }
        inbox.append(reinterpret_cast<const char*>(data), got);
        Advance();
    }
}

void ClientConnection::ClientEnded() {
    if (stage == Stage::Tunnel) {
        upEnded = true;
        if (downEnded) Close();
        else farEnd->ShutdownSend();
        return;
    }
    if (stage == Stage::Forward && !(exchange->Active() && !exchange->RequestWhole())) {
        // Asked in full: the answers still go to it, then the connection ends.
        upEnded = true;
        AdvanceForward();
        return;
    }
    // Before a tunnel runs, the client's end ends the whole connection.
    Close();
}

void ClientConnection::ClientBytesSent() {
    // Open clears `firstSent`, so this happens once for each far end.
    if (!firstSent) {
        firstSent = true;
        // The client's first bytes are on their way: time to ready the next connection to
        // the server.
        if (policy == Policy::Proxy && context.dialer) context.dialer->Replenish();
    }
    // Starts the clock for the far end's first answer. More bytes from the client don't restart
    // it, and PumpDown stops it when data comes.
    if (!answered && !asking) {
        asking = true;
        askedAt = GetTickCount();
    }
}

void ClientConnection::OnFarEndWritten(bool ok) {
    farEndWriting = false;
    // The write may have been lent `upOut`, which is free again only now.
    upOut.clear();
    if (!ok) {
        Close();
        return;
    }
    MarkActive();
    // `upOut` is empty now, so the next part of the body or the next request can follow, and then
    // the client is read again.
    if (stage == Stage::Forward) AdvanceForward();
    PumpUp();
}

// ---- the request ----------------------------------------------------------------------------

void ClientConnection::Advance() {
    while (!closed) {
        switch (stage) {
        case Stage::Sniffing: {
            if (inbox.empty()) return;
            const auto first = static_cast<unsigned char>(inbox[0]);
            // 5 is the SOCKS version byte, and HTTP methods start with a capital letter, such as
            // 'C' (67) for CONNECT. A TLS handshake, which starts with 22, is refused.
            if (first == 5) {
                stage = Stage::SocksGreeting;
            } else if (first >= 'A' && first <= 'Z') {
                stage = Stage::HttpHead;
            } else {
                context.log.Write("refused a connection that speaks neither HTTP nor SOCKS5 (first byte " +
                                  std::to_string(first) + ")");
                Close();
                return;
            }
            break;
        }
        case Stage::SocksGreeting:
            if (!Greet()) return;
            break;
        case Stage::SocksRequest: ReadSocksRequest(); return;
        case Stage::HttpHead: ReadHttpHead(); return;
        case Stage::Forward: AdvanceForward(); return;
        default: return;
        }
    }
}

// True only when the greeting was accepted and the connection is still open, so Advance may go on
// to the request.
bool ClientConnection::Greet() {
    size_t used = 0;
    bool noAuth = false;
    switch (socks5::ReadGreeting(Bytes(inbox), inbox.size(), used, noAuth)) {
    case socks5::Parse::NeedMore: return false;
    case socks5::Parse::Bad:
        context.log.Write("refused a malformed SOCKS5 greeting");
        Close();
        return false;
    case socks5::Parse::Ok: break;
    }
    if (!noAuth) {
        context.log.Write("refused a SOCKS5 client that offers no method without authentication");
        // 0xFF tells the client that none of its methods is acceptable.
        AnswerAndClose(std::string("\x05\xFF", 2));
        return false;
    }
    inbox.erase(0, used);
    // The length is given because the second byte is zero and would end a C string after one. The
    // bytes mean version 5, method 0, no authentication.
    Answer(std::string("\x05\x00", 2));
    stage = Stage::SocksRequest;
    return !closed;
}

void ClientConnection::ReadSocksRequest() {
    size_t used = 0;
    uint8_t command = 0;
    uint8_t reply = 0;
    NetAddress where;
    switch (socks5::ReadRequest(Bytes(inbox), inbox.size(), used, command, where, reply)) {
    case socks5::Parse::NeedMore: return;
    case socks5::Parse::Bad:
        context.log.Write("refused a malformed SOCKS5 request");
        AnswerAndClose(socks5::BuildReply(reply));
        return;
    case socks5::Parse::Ok: break;
    }
    if (command != socks5::kCommandConnect) {
        context.log.Write("refused SOCKS5 command " + std::to_string(command));
        AnswerAndClose(socks5::BuildReply(socks5::kCommandNotSupported));
        return;
    }
    // What the client sent after its request stays behind in `inbox` and becomes the first data of
    // the tunnel.
    inbox.erase(0, used);
    Open(where, Via::Socks);
}

// ---- the far end ----------------------------------------------------------------------------

void ClientConnection::Open(const NetAddress& where, Via how) {
    destination = where;
    via = how;
    const ServingState& state = *context.state;
    policy = state.PolicyFor(where);
    // Through the server a name is not resolved here, so one with our port cannot be told
    // from this machine's own.
    if (where.port == context.port &&
        (state.own.Names(where) || (policy == Policy::Proxy && where.kind == NetAddress::Kind::Domain))) {
        context.log.Write("refused a request for the agent's own port: " + where.ToString());
        Refuse("508 Loop Detected", socks5::kNotAllowed);
        return;
    }
    if (policy == Policy::Reject) {
        Refuse("403 Forbidden", socks5::kNotAllowed);
        return;
    }
    routedBy = context.state;
    if (policy == Policy::Direct) {
        farEnd = new DirectFarEnd(context, *this, where, routedBy);
    } else {
        std::vector<uint8_t> salt(state.server.spec.keySize);
        if (!FillRandom(salt.data(), salt.size())) {
            context.log.Write("server connection failed: no random salt");
            Close();
            return;
        }
        farEnd = new ServerFarEnd(context, *this, where, routedBy, salt);
    }
    answered = false;
    asking = false;
    firstSent = false;
    downEnded = false;
    openedAt = GetTickCount();
    const FarEnd::Progress progress = farEnd->Open();
    if (progress == FarEnd::Progress::Failed) {
        stage = how == Via::HttpForward ? Stage::Forward : Stage::Opening;
        OpenFailed();
        return;
    }
    if (how == Via::HttpForward) {
        // The request goes out as soon as the connection is made.
        stage = Stage::Forward;
        return;
    }
    if (how == Via::Socks && policy == Policy::Proxy) {
        // The server was reached when it was configured, and usually a connection to it is
        // ready: answer at once, so the address header travels while the client sends its
        // first bytes. Should the server fail now, the client sees its connection close.
        Answer(socks5::BuildReply(socks5::kSucceeded));
        if (!closed) StartTunnel();
        return;
    }
    stage = Stage::Opening;
    if (progress == FarEnd::Progress::Done) Opened();
}

bool ClientConnection::Reroute() {
    if (closed || !farEnd || SameRoute(*routedBy, *context.state, destination)) return false;
    ScopedHold hold(*this);
    if (stage == Stage::Opening) {
        // Not answered yet: opened again on the new route.
        DropFarEnd();
        Open(destination, via);
        return closed;
    }
    if (stage == Stage::Forward && !exchange->Active()) {
        // Kept for a next request, which is routed anew when it comes.
        DropFarEnd();
        return false;
    }
    Close();
    return true;
}

void ClientConnection::OnFarEndOpened(FarEnd::Opened result) {
    if (closed) return;
    switch (result) {
    case FarEnd::Opened::Connected:
        if (stage == Stage::Opening) Opened();
        return;
    case FarEnd::Opened::OwnAddress:
        context.log.Write("refused a request for the agent's own port: " + destination.ToString());
        GiveUpOnFarEnd("508 Loop Detected", socks5::kNotAllowed);
        return;
    case FarEnd::Opened::Failed: {
        std::string line = PolicyName(policy);
        line += " connection failed: ";
        line += farEnd->Error();
        context.log.Write(line);
        OpenFailed();
        return;
    }
    }
}

void ClientConnection::Opened() {
    if (via == Via::Socks) Answer(socks5::BuildReply(socks5::kSucceeded));
    else Answer("HTTP/1.1 200 Connection established\r\n\r\n");
    // Sending the answer can fail and close the connection, so the tunnel starts only if it is
    // still open.
    if (!closed) StartTunnel();
}

void ClientConnection::OpenFailed() { GiveUpOnFarEnd("502 Bad Gateway", socks5::kHostUnreachable); }

void ClientConnection::FarEndTimedOut() {
    ++context.closes.farEndLate;
    GiveUpOnFarEnd("504 Gateway Timeout", socks5::kTtlExpired);
}

void ClientConnection::GiveUpOnFarEnd(const char* httpStatus, uint8_t socksReply) {
    // A client still waiting for our answer hears why; one in a tunnel sees it close.
    if (stage == Stage::Opening || (stage == Stage::Forward && !exchange->ClientHeard()))
        Refuse(httpStatus, socksReply);
    else
        Close();
}

void ClientConnection::StartTunnel() {
    stage = Stage::Tunnel;
    MarkActive();
    // Through the server this first write carries the salt and the address header, with
    // whatever the client has sent so far: a destination that speaks first is reached
    // without waiting for the client.
    upOut.swap(inbox);
    inbox.clear();
    const FarEnd::Progress progress = farEnd->Send(Bytes(upOut), upOut.size(), *this);
    if (progress == FarEnd::Progress::Failed) {
        Close();
        return;
    }
    // With nothing from the client yet, the deadline for an answer must not start: the destination
    // may be waiting for the client to speak.
    if (!upOut.empty()) ClientBytesSent();
    if (progress == FarEnd::Progress::Pending) farEndWriting = true;
    else upOut.clear();
    PumpUp();
    // This stops at once if our own answer is still being written; OnWritten then starts it again.
    PumpDown();
}

// ---- far end to client ----------------------------------------------------------------------

void ClientConnection::OnFarEndReadable() { PumpDown(); }

void ClientConnection::PumpDown() {
    // Reached again from within (an answer whole, the next request begun): the loop below
    // carries on with the far end there is then.
    if (pumpingDown) return;
    ScopedHold hold(*this);
    pumpingDown = true;
    while (!closed && farEnd && (stage == Stage::Tunnel || stage == Stage::Forward) && !client.Writing() &&
           !downEnded) {
        const uint8_t* data = nullptr;
        size_t length = 0;
        const FarEnd::Read read = farEnd->Receive(data, length);
        if (read == FarEnd::Read::Wait) break;
        if (read != FarEnd::Read::Data) {
            FarEndEnded(read);
            continue;
        }
        answered = true;
        asking = false;
        MarkActive();
        if (stage == Stage::Forward) PassAnswer(data, length);
        // The far end's buffer is lent to the write until it ends.
        else if (client.Send(data, length, farEnd) == AsyncSocket::Progress::Failed) Close();
    }
    pumpingDown = false;
}

void ClientConnection::FarEndEnded(FarEnd::Read how) {
    if (how == FarEnd::Read::Forged)
        context.log.Write(destination.ToString() + ": server data failed authentication, closed");
    if (stage == Stage::Forward) {
        ForwardEnded(how);
        return;
    }
    if (how != FarEnd::Read::End) {
        Close();
        return;
    }
    downEnded = true;
    if (upEnded) {
        Close();
        return;
    }
    client.ShutdownSend();
}

// ---- our own words --------------------------------------------------------------------------

void ClientConnection::Answer(std::string bytes) {
    if (client.Writing()) {
        answerNext += bytes;
        return;
    }
    answer = std::move(bytes);
    SendAnswer();
}

// True only while the write is pending. False means sent or closed, and the caller tells the two
// apart by `closed`.
bool ClientConnection::SendAnswer() {
    switch (client.Send(Bytes(answer), answer.size())) {
    case AsyncSocket::Progress::Done: answer.clear(); return false;
    case AsyncSocket::Progress::Pending: answering = true; return true;
    case AsyncSocket::Progress::Failed: Close(); return false;
    }
    return false;
}

void ClientConnection::Refuse(const char* httpStatus, uint8_t socksReply) {
    if (via == Via::Socks) AnswerAndClose(socks5::BuildReply(socksReply));
    else AnswerAndClose(http::OwnAnswer(httpStatus));
}

void ClientConnection::AnswerAndClose(std::string bytes) {
    Answer(std::move(bytes));
    CloseAfterWrites();
}

void ClientConnection::CloseAfterWrites() {
    if (closed) return;
    // PumpUp and PumpDown do nothing in this stage, so nothing can follow the last write.
    stage = Stage::Closing;
    // A client that doesn't read would keep that write pending for ever; CheckDeadlines ends the
    // wait after 10 seconds.
    closingAt = GetTickCount();
    closeAfterWrites = true;
    if (!client.Writing()) {
        client.ShutdownSend();
        Close();
    }
}

void ClientConnection::OnWritten(AsyncSocket&, bool ok) {
    if (!ok) {
        Close();
        return;
    }
    // When false, the write that ended was relayed data from the far end's buffer, and `answer`
    // wasn't involved.
    if (answering) {
        answering = false;
        answer.clear();
    }
    // Words of our own go before a close and before more relayed data, so the client gets its
    // reply ahead of what the tunnel brings.
    if (!answerNext.empty()) {
        answer.swap(answerNext);
        answerNext.clear();
        if (SendAnswer() || closed) return;
    }
    if (closeAfterWrites) {
        client.ShutdownSend();
        Close();
        return;
    }
    MarkActive();
    PumpDown();
    if (stage == Stage::Forward) {
        // A complete head may have been waiting for this write, since HandleHead can replace the
        // far end whose buffer was lent to it.
        AdvanceForward();
        PumpUp();
    }
}

// ---- deadlines ------------------------------------------------------------------------------

bool ClientConnection::CheckDeadlines(DWORD now) {
    switch (stage) {
    case Stage::Sniffing:
    case Stage::SocksGreeting:
    case Stage::SocksRequest:
    case Stage::HttpHead:
        // Not worth quietening: the request deadline ends it soon enough.
        if (now - startedAt < kRequestDeadlineMs) return false;
        ++context.closes.requestLate;
        Close();
        return true;
    case Stage::Opening:
        if (now - openedAt < kFarEndDeadlineMs) return false;
        FarEndTimedOut();
        return true;
    case Stage::Closing:
        if (now - closingAt < kFarEndDeadlineMs) return false;
        Close();
        return true;
    case Stage::Tunnel:
    case Stage::Forward: break;
    }
    // Bytes on their way from the far end are an answer, whole data or not.
    const bool farEndSpoke = farEnd && static_cast<int32_t>(farEnd->LastArrival() - askedAt) > 0;
    if ((asking && !farEndSpoke && now - askedAt >= kFarEndDeadlineMs) ||
        (farEnd && !farEnd->Connected() && now - openedAt >= kFarEndDeadlineMs)) {
        FarEndTimedOut();
        return true;
    }
    if (stage == Stage::Forward && headAt != 0 && now - headAt >= kRequestDeadlineMs) {
        ++context.closes.requestLate;
        Close();
        return true;
    }
    if (QuietFor(now) >= context.state->limits.idleTimeoutMs) {
        ++context.closes.idle;
        Close();
        return true;
    }
    if (now - lastActivity >= kQuietAfterMs && !quiet) {
        // Quiet for a while: the read buffers go back to the pool, once.
        quiet = true;
        client.Quieten();
        if (farEnd) farEnd->Quieten();
        return true;
    }
    return false;
}
