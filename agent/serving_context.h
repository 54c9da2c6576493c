#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "agent/agent_log.h"
#include "agent/buffer_pool.h"
#include "agent/event_loop.h"
#include "agent/net_address.h"
#include "agent/own_addresses.h"
#include "agent/routing.h"
#include "agent/ss_aead.h"
#include "agent/url_records.h"
#include "agent/worker_pool.h"

class ClientConnection;
class ServerDialer;

// The server in force: where it is, its cipher and the master key of its password.
struct ServerSettings {
    NetAddress address;
    ss::CipherSpec spec;
    std::vector<uint8_t> masterKey;
};

// How much the proxy takes on: clients beyond the cap are refused at once, and a tunnel
// quiet for the idle time is closed.
struct ProxyLimits {
    size_t maxClients = 4096;
    DWORD idleTimeoutMs = 60000;
};

// What a new connection is served with; replaced as a whole when the client changes the
// server or the mode, so a connection sees one consistent state.
struct ServingState {
    ServerSettings server;
    std::shared_ptr<const Router> router;
    bool ruleMode = true;
    OwnAddresses own;
    ProxyLimits limits;
};

// The open client connections, linked through the connections themselves. Loop thread only.
class ConnectionList {
public:
    void Add(ClientConnection* connection);
    void Remove(ClientConnection* connection);
    size_t Count() const { return count; }
    ClientConnection* First() const { return first; }

private:
    ClientConnection* first = nullptr;
    size_t count = 0;
};

// Connections refused or closed at a deadline: told in the log now and then as counts, since
// a flood of them would otherwise flood the log too.
struct CloseCounts {
    int refused = 0;      // over the cap
    int requestLate = 0;  // no whole request in time
    int farEndLate = 0;   // the far end did not connect or answer in time
    int idle = 0;         // a tunnel quiet for the idle time
};

// What every connection of one serving period shares. Loop thread only, but for the traffic
// counter and the URL queue, which other threads read.
struct ServingContext {
    ServingContext(AgentLog& log, TrafficCounter& traffic, UrlRecordQueue& urls, EventLoop& loop, WorkerPool& crypto,
                   WorkerPool& lookups)
        : log(log), traffic(traffic), urls(urls), loop(loop), crypto(crypto), lookups(lookups) {}

    AgentLog& log;
    TrafficCounter& traffic;
    UrlRecordQueue& urls;
    EventLoop& loop;
    WorkerPool& crypto;   // opens the chunks of downloads
    WorkerPool& lookups;  // resolves names for direct connections
    uint16_t port = 0;    // the proxy's own port
    BufferPool buffers;
    ServerDialer* dialer = nullptr;
    int pipelines = 0;  // downloads being opened on workers
    ConnectionList connections;
    CloseCounts closes;
};
