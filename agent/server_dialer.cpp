#include "agent/server_dialer.h"

namespace {

constexpr unsigned kConnectTimeoutMs = 10000;
// Well inside the time servers give a silent connection before they close it.
constexpr DWORD kSpareLifetimeMs = 5000;

bool SameAddress(const NetAddress& a, const NetAddress& b) {
    return a.kind == b.kind && a.port == b.port && a.host == b.host && a.ip == b.ip;
}

}  // namespace

Socket ServerDialer::Take(const NetAddress& server, std::string& error) {
    Socket stale;  // closed outside the lock
    {
        std::lock_guard<std::mutex> guard(lock);
        wanted = server;
        spareWanted = true;
        if (spare.Valid()) {
            if (SameAddress(spareServer, server) && GetTickCount() - spareMadeAt < kSpareLifetimeMs)
                return std::move(spare);
            stale = std::move(spare);
        }
    }
    return ConnectTo(server, kConnectTimeoutMs, error);
}

void ServerDialer::Replenish() {
    NetAddress server;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!spareWanted) return;
        spareWanted = false;
        server = wanted;
    }
    std::string error;
    Socket made = ConnectTo(server, kConnectTimeoutMs, error);
    if (!made.Valid()) return;  // the next connection connects itself and reports the failure
    std::lock_guard<std::mutex> guard(lock);
    if (spare.Valid()) return;  // another connection made one meanwhile; `made` closes
    spare = std::move(made);
    spareServer = server;
    spareMadeAt = GetTickCount();
}
