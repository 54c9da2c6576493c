#pragma once
#include <winsock2.h>

#include <functional>
#include <string>

#include "agent/agent_log.h"
#include "agent/upstream.h"
#include "agent/worker_pool.h"

// Carries bytes both ways between a client and its upstream until both directions have
// ended: this thread takes client to upstream, a worker of the pool the way back. An end in
// one direction is passed on as a half close; a failure ends both. `afterFirstSend` runs on
// this thread once the client's first bytes have been passed on (`earlySent`: before the
// relay began).
void RelayTunnel(SOCKET client, Upstream& upstream, AgentLog& log, const std::string& label, WorkerPool& pool,
                 bool earlySent, const std::function<void()>& afterFirstSend);
