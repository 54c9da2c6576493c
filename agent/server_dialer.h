#pragma once
#include <windows.h>

#include "agent/async_socket.h"
#include "agent/event_loop.h"
#include "agent/net_address.h"

// A connection to the server made ahead of need: a new proxied connection then starts
// without waiting for a connect, and its address header reaches the server while the client
// is still sending. A spare is used only while young, since servers close connections that
// stay silent. Loop thread only.
class ServerDialer : public LoopObject, private AsyncSocket::Events {
public:
    explicit ServerDialer(EventLoop& loop) : LoopObject(loop), spare(*this, *this) {}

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
    void OnReadable(AsyncSocket&) override {}
    void OnWritten(AsyncSocket&, bool) override {}
    void OnConnected(AsyncSocket& socket, int error) override;

    AsyncSocket spare;
    bool ready = false;  // `spare` is connected
    NetAddress spareServer;
    DWORD madeAt = 0;
    NetAddress wanted;
    bool spareWanted = false;
    bool closed = false;
};
