/*
 * Keeps at most one spare connection to the server ready, to save the next client the connect
 * time. Take hands it out and notes which server is wanted; Replenish then has a worker connect,
 * and the result comes back through the loop's mailbox to Dialed. Expire drops a spare that has
 * grown too old, and Close ends it all.
 */
#include "agent/server_dialer.h"

namespace {

constexpr unsigned kConnectTimeoutMs = 10000;
// Well inside the time servers give a silent connection before they close it.
constexpr DWORD kSpareLifetimeMs = 5000;

bool SameAddress(const NetAddress& a, const NetAddress& b) {
    return a.kind == b.kind && a.port == b.port && a.host == b.host && a.ip == b.ip;
}

}  // namespace

ServerDialer::~ServerDialer() { DropSpare(); }

void ServerDialer::DropSpare() {
    if (spare.handle != INVALID_SOCKET) closesocket(spare.handle);
    spare.handle = INVALID_SOCKET;
}

bool ServerDialer::Take(const NetAddress& server, AttachedSocket& taken) {
    wanted = server;
    spareWanted = true;
    if (spare.handle == INVALID_SOCKET) return false;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms.
    if (SameAddress(spareServer, server) && GetTickCount() - madeAt < kSpareLifetimeMs) {
        taken = spare;
        spare.handle = INVALID_SOCKET;
        return true;
    }
    DropSpare();
    return false;
}

void ServerDialer::Replenish() {
    if (closed || !spareWanted || spare.handle != INVALID_SOCKET || dialing) return;
    // One Take allows one dial, so a failed attempt is not repeated until a connection is asked
    // for again.
    spareWanted = false;
    dialing = std::make_shared<LookupTicket>();
    const std::shared_ptr<LookupTicket> ticket = dialing;
    const std::shared_ptr<LoopMailbox> mailbox = loop.Mailbox();
    const NetAddress server = wanted;
    const bool started = workers.Run([this, ticket, mailbox, server] {
        // On the worker only the captured copies are used; `this` is touched in the posted step,
        // after the ticket is checked again.
        if (!ticket->wanted) return;
        std::string error;
        Socket made = ConnectTo(server, kConnectTimeoutMs, error);
        AttachedSocket prepared;
        // A failure here is left to the next connection, which connects itself and says why.
        if (!made.Valid() || !PrepareSocket(*mailbox, made.Release(), prepared)) prepared = AttachedSocket();
        auto inTransit = std::make_shared<PreparedSocket>(prepared);
        mailbox->Post([this, ticket, inTransit, server] {
            if (ticket->wanted) Dialed(inTransit->Take(), server);
        });
    });
    if (!started) dialing.reset();
}

void ServerDialer::Dialed(AttachedSocket socket, const NetAddress& server) {
    // Cleared on failure too, or Replenish would never dial again.
    dialing.reset();
    if (socket.handle == INVALID_SOCKET) return;
    DropSpare();
    spare = socket;
    spareServer = server;
    madeAt = GetTickCount();
}

DWORD ServerDialer::Expire(DWORD now) {
    if (spare.handle == INVALID_SOCKET) return INFINITE;
    const DWORD age = now - madeAt;
    if (age >= kSpareLifetimeMs) {
        DropSpare();
        return INFINITE;
    }
    // Milliseconds left for the loop to wait: a spare made at 1000 and checked at 4000 has 2000 to
    // go.
    return kSpareLifetimeMs - age;
}

void ServerDialer::Close() {
    if (closed) return;
    closed = true;
    // A spare on its way is closed when it arrives, or with the loop's mailbox.
    if (dialing) dialing->wanted = false;
    DropSpare();
    Release();
}
