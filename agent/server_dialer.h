#pragma once
#include <windows.h>

#include <mutex>
#include <string>

#include "agent/net_address.h"
#include "agent/socket.h"

// Connections to the server, one made ahead of need: a new proxied connection then starts
// without waiting for a connect, and its address header reaches the server while the
// client is still sending. A spare is used only while young, since servers close
// connections that stay silent.
class ServerDialer {
public:
    ServerDialer() = default;
    ServerDialer(const ServerDialer&) = delete;
    ServerDialer& operator=(const ServerDialer&) = delete;

    // A connection to `server`: the spare when a young one is there, else a new one. Invalid
    // with `error` on failure.
    Socket Take(const NetAddress& server, std::string& error);

    // Makes a new spare for the server of the last Take that used one up; nothing otherwise.
    // Waits for the connect, so it is called where the caller has time.
    void Replenish();

private:
    std::mutex lock;  // guards the members below
    Socket spare;
    NetAddress spareServer;
    DWORD spareMadeAt = 0;
    NetAddress wanted;  // the server that needs a spare
    bool spareWanted = false;
};
