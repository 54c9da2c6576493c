#pragma once
#include <functional>
#include <memory>

#include "agent/agent_log.h"
#include "agent/routing.h"
#include "agent/server_dialer.h"
#include "agent/socket_registry.h"
#include "agent/upstream.h"
#include "agent/url_records.h"
#include "agent/worker_pool.h"

// What a new connection is served with; replaced as a whole when the client changes the
// server or the mode, so a connection sees one consistent state.
struct ServingState {
    ServerSettings server;
    std::shared_ptr<const Router> router;
    bool ruleMode = true;
};

// What every connection of one serving period shares.
struct SessionContext {
    AgentLog& log;
    TrafficCounter& traffic;
    UrlRecordQueue& urls;
    SocketRegistry& registry;
    ServerDialer& dialer;
    WorkerPool& pool;
    std::function<std::shared_ptr<const ServingState>()> state;
};
