#include "agent/server_dialer.h"

#include "agent/socket.h"

namespace {

// Well inside the time servers give a silent connection before they close it.
constexpr DWORD kSpareLifetimeMs = 5000;

bool SameAddress(const NetAddress& a, const NetAddress& b) {
    return a.kind == b.kind && a.port == b.port && a.host == b.host && a.ip == b.ip;
}

}  // namespace

bool ServerDialer::Take(const NetAddress& server, AttachedSocket& taken) {
    wanted = server;
    spareWanted = true;
    if (!ready) return false;
    ready = false;
    if (SameAddress(spareServer, server) && GetTickCount() - madeAt < kSpareLifetimeMs) {
        taken = spare.Detach();
        return true;
    }
    spare.Close();
    return false;
}

void ServerDialer::Replenish() {
    if (closed || !spareWanted || ready || spare.Connecting()) return;
    sockaddr_storage address;
    int length = 0;
    if (!ToSocketAddress(wanted, address, length)) return;
    spareWanted = false;
    spareServer = wanted;
    int error = 0;
    // A failure here is left to the next connection, which connects itself and says why.
    if (spare.Connect(reinterpret_cast<sockaddr*>(&address), length, error) == AsyncSocket::Progress::Done) {
        ready = true;
        madeAt = GetTickCount();
    }
}

void ServerDialer::OnConnected(AsyncSocket& socket, int error) {
    if (error != 0) {
        socket.Close();
        return;
    }
    ready = true;
    madeAt = GetTickCount();
}

DWORD ServerDialer::Expire(DWORD now) {
    if (!ready) return INFINITE;
    const DWORD age = now - madeAt;
    if (age >= kSpareLifetimeMs) {
        ready = false;
        spare.Close();
        return INFINITE;
    }
    return kSpareLifetimeMs - age;
}

void ServerDialer::Close() {
    if (closed) return;
    closed = true;
    ready = false;
    spare.Close();
    Release();
}
