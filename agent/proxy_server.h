#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "agent/proxy_session.h"

// The local proxy port on 127.0.0.1: one accept thread, one thread per connection (and one
// more while it relays). Lives for one period of serving; destroying it closes the port and
// every connection and waits for their threads.
class ProxyServer {
public:
    ProxyServer(AgentLog& log, TrafficCounter& traffic, UrlRecordQueue& urls, WorkerPool& pool,
                std::shared_ptr<const ServingState> initial);
    ~ProxyServer();
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    bool Start(uint16_t port, std::string& error);
    uint16_t Port() const { return port; }
    // New connections take this state; live ones keep theirs.
    void SetState(std::shared_ptr<const ServingState> next);

private:
    void AcceptLoop();
    std::shared_ptr<const ServingState> CurrentState();

    AgentLog& log;
    WorkerPool& pool;
    SocketRegistry registry;
    SessionContext context;
    uint16_t port = 0;
    Socket listener;
    std::thread acceptor;
    std::atomic<bool> stopping{false};

    std::mutex lock;  // guards `state` and `sessions`
    std::condition_variable sessionsDone;
    std::shared_ptr<const ServingState> state;
    int sessions = 0;
};
