#pragma once
#include <cstdint>
#include <string>

#include "client/web_task.h"

class IDataStore;

// Tasks whose work is local. None builds a URL or signals the completion event; success
// reports OnTaskEmpty.

// The cache load itself is done by its handler on the cache worker.
class LoadCacheTask : public webTask {
public:
    bool Run() override { return true; }
};

// Its handler saves the record of this kind: 0 URL configuration, 1 user, 2 device code.
class SaveCacheTask : public webTask {
public:
    explicit SaveCacheTask(int32_t kind) : kind(kind) {}
    bool Run() override { return true; }

    int32_t kind;
};

// One ICMP echo to a server of the stored list, named by its group id and host; the
// outcome goes into that stored server's ping state (whose queued flag is cleared).
class ServerPingTask : public webTask {
public:
    ServerPingTask(IDataStore* store, std::string groupId, std::string host)
        : store(store), groupId(std::move(groupId)), host(std::move(host)) {}
    bool Run() override;
    bool IsReady() override { return store != nullptr && !host.empty(); }

    IDataStore* store;
    std::string groupId;
    std::string host;
};
