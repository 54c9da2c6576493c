#pragma once
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/event_loop.h"
#include "agent/worker_pool.h"

// One address a name resolved to.
struct ResolvedAddress {
    sockaddr_storage address{};
    int length = 0;
};

// A lookup in progress; its asker drops it when it no longer wants the answer.
struct LookupTicket {
    std::atomic<bool> wanted{true};
};

// Resolves `host` on a thread of `pool` (getaddrinfo blocks) and runs `done` on the loop
// thread with the addresses, or with none and the error. A lookup no longer wanted is skipped
// if it has not begun, and its answer is dropped. False when no thread could take it.
bool LookUpName(WorkerPool& pool, std::shared_ptr<LoopMailbox> mailbox, std::shared_ptr<LookupTicket> ticket,
                const std::string& host, uint16_t port,
                std::function<void(std::vector<ResolvedAddress> addresses, int error)> done);
