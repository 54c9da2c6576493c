#pragma once
#include <windows.h>

#include <memory>

#include "agent/async_socket.h"
#include "agent/event_loop.h"
#include "agent/name_lookup.h"
#include "agent/net_address.h"
#include "agent/socket.h"
#include "agent/worker_pool.h"

// A connection to the server made ahead of need: a new proxied connection then starts
// without waiting for a connect, and its address header reaches the server while the client
// is still sending. The spare is connected and readied on a worker, so the loop spends
// nothing on it, and used only while young, since servers close connections that stay
// silent. Loop thread only.
class ServerDialer : public LoopObject {
public:
    ServerDialer(EventLoop& loop, WorkerPool& workers) : LoopObject(loop), workers(workers) {}
    ~ServerDialer() override;

    // The young spare connected to `server`, if there is one; the caller connects otherwise.
    // Either way the server now wants a spare.
    bool Take(const NetAddress& server, AttachedSocket& taken);
    // Starts connecting a spare for the server of the last Take, unless one is there or on
    // its way.
    void Replenish();
    // Drops a spare that has grown old; returns the milliseconds until the present one does
    // (INFINITE when there is none).
    DWORD Expire(DWORD now);
    void Close();

private:
    void Dialed(AttachedSocket socket, const NetAddress& server);
    void DropSpare();

    WorkerPool& workers;
    AttachedSocket spare;  // connected, or INVALID_SOCKET
    NetAddress spareServer;
    DWORD madeAt = 0;
    std::shared_ptr<LookupTicket> dialing;  // a spare on its way
    NetAddress wanted;
    bool spareWanted = false;
    bool closed = false;
};
