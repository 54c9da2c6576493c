#include "agent/proxy_server.h"


ProxyServer::ProxyServer(AgentLog& agentLog, TrafficCounter& traffic, UrlRecordQueue& urls, WorkerPool& workers,
                         std::shared_ptr<const ServingState> initial)
    : log(agentLog),
      pool(workers),
      context{agentLog, traffic, urls, registry, workers, [this] { return CurrentState(); }},
      state(std::move(initial)) {}

ProxyServer::~ProxyServer() {
    stopping = true;
    // Closing the listener wakes the blocked accept; shutting the connections down wakes
    // their threads, which then close their own sockets.
    listener.Close();
    if (acceptor.joinable()) acceptor.join();
    registry.ShutdownAll();
    std::unique_lock<std::mutex> guard(lock);
    sessionsDone.wait(guard, [this] { return sessions == 0; });
}

bool ProxyServer::Start(uint16_t listenPort, std::string& error) {
    listener = ListenLoopback(listenPort, error);
    if (!listener.Valid()) return false;
    port = listenPort;
    acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void ProxyServer::SetState(std::shared_ptr<const ServingState> next) {
    std::lock_guard<std::mutex> guard(lock);
    state = std::move(next);
}

std::shared_ptr<const ServingState> ProxyServer::CurrentState() {
    std::lock_guard<std::mutex> guard(lock);
    return state;
}

void ProxyServer::AcceptLoop() {
    const SOCKET listening = listener.Get();
    while (!stopping) {
        SOCKET accepted = accept(listening, nullptr, nullptr);
        if (accepted == INVALID_SOCKET) {
            if (stopping) return;
            log.Write("accept failed error " + std::to_string(WSAGetLastError()));
            Sleep(50);
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            ++sessions;
        }
        const bool started = pool.Run([this, accepted] {
            ServeClient(Socket(accepted), context);
            // The last touch of this object: its destructor waits for the count under the lock.
            std::lock_guard<std::mutex> guard(lock);
            if (--sessions == 0) sessionsDone.notify_all();
        });
        if (!started) {
            closesocket(accepted);
            log.Write("no thread for a new connection, refused");
            std::lock_guard<std::mutex> guard(lock);
            --sessions;
        }
    }
}
