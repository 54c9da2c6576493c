#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "client/vpn_task_handler.h"
#include "foundation/job_threads.h"

class IConnectionEvents;
class IDataStore;
class IVpnTaskManager;

// Local work on a worker, each one row run by vpnTaskHandler.

// The cache load at start-up, on the cache worker: URL configuration, user and device
// code from the cache, then WM_CACHE_LOADED (1, 0) whatever the loads gave.
class LoadCacheManager : public vpnTaskHandler {
public:
    LoadCacheManager(IDataStore* store, IVpnTaskManager* manager);
    void Start();
};

// Saves one record to the cache: 0 URL configuration, 1 user, 2 device code.
class SaveCacheManager : public vpnTaskHandler {
public:
    SaveCacheManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(int32_t kind);
};

// Pings one server of the stored list; the outcome lands in its ping state. Nothing is
// started, and false returned, when that server is not in the list or has a ping queued.
class ServerPingManager : public vpnTaskHandler {
public:
    ServerPingManager(IDataStore* store, IVpnTaskManager* manager);
    bool Start(const std::string& groupId, const std::string& host);
};

// The connectivity check through the local proxy; its verdict goes to the connection.
// Owns the probes' threads: its end (the task manager's, after the workers) waits for a
// probe the check gave up on, which ends with its transfer's time-outs.
class SsCheckManager : public vpnTaskHandler {
public:
    SsCheckManager(IDataStore* store, IVpnTaskManager* manager);
    void Start();

    void SetConnectionEvents(IConnectionEvents* events) { connectionEvents = events; }
    // The verdict, to the connection layer when it listens.
    void TellVerdict(bool passed);

private:
    std::atomic<IConnectionEvents*> connectionEvents{nullptr};
    JobThreads probes;
};
