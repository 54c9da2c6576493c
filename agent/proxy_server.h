#pragma once
#include <winsock2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "agent/acceptor.h"
#include "agent/event_loop.h"
#include "agent/serving_context.h"

class ServerDialer;

// The local proxy port on 127.0.0.1, served by one event loop: every connection lives on the
// loop thread; the accepting thread and workers only ready sockets, open downloads and resolve
// names. At the cap, the connection quiet longest makes room for a new client. Lives for one
// period of serving; destroying it closes the port and every connection and waits for the
// loop to end.
class ProxyServer : private EventLoop::Clock {
public:
    ProxyServer(AgentLog& log, TrafficCounter& traffic, UrlRecordQueue& urls, WorkerPool& crypto,
                WorkerPool& lookups, std::shared_ptr<const ServingState> initial);
    ~ProxyServer();
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    bool Start(uint16_t port, std::string& error);
    uint16_t Port() const { return port; }
    // Every request from now on is routed by this state, and what it routes elsewhere is
    // closed. Any thread.
    void SetState(std::shared_ptr<const ServingState> next);

private:
    // Loop thread from here on.
    DWORD OnTick(DWORD now) override;
    void OnAccepted(AttachedSocket socket);
    void Begin();
    void Reroute(std::shared_ptr<const ServingState> next);
    void Stop();
    void ReportCloses();

    EventLoop loop;
    ServingContext context;
    uint16_t port = 0;
    bool started = false;
    std::unique_ptr<Acceptor> acceptor;  // its thread only posts to the loop
    ServerDialer* dialer = nullptr;
    bool stopping = false;
    DWORD lastReport = 0;
};
