#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "agent/agent_log.h"
#include "agent/buffer_pool.h"
#include "agent/connection_list.h"
#include "agent/event_loop.h"
#include "agent/serving_state.h"
#include "agent/url_records.h"
#include "agent/worker_pool.h"

class ServerDialer;

// Connections closed to make room or at a deadline: told in the log now and then as counts,
// since a flood of them would otherwise flood the log too.
struct CloseCounts {
    int evicted = 0;      // quiet longest when a new client came at the cap
    int requestLate = 0;  // no whole request in time
    int farEndLate = 0;   // the far end did not connect or answer in time
    int idle = 0;         // a connection quiet for the idle time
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
    // The state in force: each request and tunnel asks it for its route when taken up.
    std::shared_ptr<const ServingState> state;
    BufferPool buffers;
    ServerDialer* dialer = nullptr;
    int pipelines = 0;  // downloads being opened on workers
    ConnectionList connections;
    CloseCounts closes;
};
