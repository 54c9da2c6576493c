#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "agent/proxy_session.h"

// The local proxy port on 127.0.0.1. One pool thread at a time waits in accept; the thread
// that accepts a connection hands the waiting on to another and serves the connection
// itself, so a new connection is answered without waking a second thread. Lives for one
// period of serving; destroying it closes the port and every connection and waits for
// their threads.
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
    // Waits for the next connection, hands the waiting on, then serves it.
    void AcceptAndServe();
    // Starts AcceptAndServe on another pool thread; false when no thread could be had.
    bool HandOffAccepting();
    void TaskEnded();
    std::shared_ptr<const ServingState> CurrentState();

    AgentLog& log;
    WorkerPool& pool;
    SocketRegistry registry;
    ServerDialer dialer;
    SessionContext context;
    uint16_t port = 0;
    Socket listener;
    SOCKET listening = INVALID_SOCKET;  // the listener's handle, read by the accepting threads
    std::atomic<bool> stopping{false};

    std::mutex lock;  // guards `state` and `tasks`
    std::condition_variable tasksDone;
    std::shared_ptr<const ServingState> state;
    int tasks = 0;  // the accepting thread and the connections being served
};
