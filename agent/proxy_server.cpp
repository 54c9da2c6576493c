#include "agent/proxy_server.h"

namespace {
// A client that connects and then says nothing gives up its thread after this long.
constexpr DWORD kHandshakeTimeoutMs = 60000;
}  // namespace

ProxyServer::ProxyServer(AgentLog& agentLog, TrafficCounter& traffic, UrlRecordQueue& urls, WorkerPool& workers,
                         std::shared_ptr<const ServingState> initial)
    : log(agentLog),
      pool(workers),
      context{agentLog, traffic, urls, registry, dialer, workers, [this] { return CurrentState(); }},
      state(std::move(initial)) {}

ProxyServer::~ProxyServer() {
    stopping = true;
    // Closing the listener wakes the blocked accept; shutting the connections down wakes
    // their threads, which then close their own sockets.
    listener.Close();
    registry.ShutdownAll();
    std::unique_lock<std::mutex> guard(lock);
    tasksDone.wait(guard, [this] { return tasks == 0; });
}

bool ProxyServer::Start(uint16_t listenPort, std::string& error) {
    listener = ListenLoopback(listenPort, error);
    if (!listener.Valid()) return false;
    // Accepted connections inherit these, which spares two calls per connection.
    SetNoDelay(listener.Get());
    SetReceiveTimeout(listener.Get(), kHandshakeTimeoutMs);
    listening = listener.Get();
    port = listenPort;
    if (!HandOffAccepting()) {
        listener.Close();
        error = "no thread to accept connections";
        return false;
    }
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

bool ProxyServer::HandOffAccepting() {
    {
        std::lock_guard<std::mutex> guard(lock);
        ++tasks;
    }
    if (pool.Run([this] { AcceptAndServe(); })) return true;
    TaskEnded();
    return false;
}

void ProxyServer::TaskEnded() {
    // The last touch of this object: its destructor waits for the count under the lock.
    std::lock_guard<std::mutex> guard(lock);
    if (--tasks == 0) tasksDone.notify_all();
}

void ProxyServer::AcceptAndServe() {
    while (!stopping) {
        SOCKET accepted = accept(listening, nullptr, nullptr);
        if (accepted == INVALID_SOCKET) {
            if (stopping) break;
            log.Write("accept failed error " + std::to_string(WSAGetLastError()));
            Sleep(50);
            continue;
        }
        if (!HandOffAccepting()) {
            // This thread keeps accepting; the connection cannot be served.
            closesocket(accepted);
            log.Write("no thread for a new connection, refused");
            continue;
        }
        ServeClient(Socket(accepted), context);
        break;
    }
    TaskEnded();
}
