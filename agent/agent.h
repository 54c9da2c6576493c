#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "agent/agent_log.h"
#include "agent/link_client.h"
#include "link/link_packs.h"
#include "agent/proxy_server.h"
#include "agent/url_records.h"
#include "agent/worker_pool.h"

// The agent: reads its profile, connects the link, serves the server the client sends and
// reports back, until the link ends.
class Agent {
public:
    // `folder` holds "vpnagent.conf" and receives the daily log.
    explicit Agent(std::wstring folder);
    ~Agent();

    // Returns the process exit code: 0 after the link ended, 1 when it never started.
    int Run();

private:
    bool ReadProfile(Profile& profile);
    void Handle(const std::string& payload);
    void ApplyServer(const std::string& encoded);
    void ApplyMode(const std::string& content);
    void StopServing();
    void ReportLoop();
    void FlushReports();

    std::wstring folder;
    AgentLog log;
    // Both outlive the proxy server, whose downloads are opened and names resolved on them.
    WorkerPool crypto;
    WorkerPool lookups;
    LinkClient link;
    TrafficCounter traffic;
    UrlRecordQueue urls;
    std::unique_ptr<ProxyServer> proxy;
    std::shared_ptr<const ServingState> state;

    std::mutex reportLock;
    std::condition_variable reportWake;
    bool reportStop = false;
    std::thread reporter;
};
