#include "agent/proxy_server.h"

#include "agent/client_connection.h"
#include "agent/server_dialer.h"
#include "agent/winsock_ext.h"

#include <algorithm>

namespace {
// How often deadlines are looked at while connections are open.
constexpr DWORD kTickMs = 500;
// Counts of refused and timed-out connections go to the log at most this often.
constexpr DWORD kReportMs = 10000;
// Connections closed or quietened in one slice of the deadline check.
constexpr int kWorkPerTick = 64;
}  // namespace

ProxyServer::ProxyServer(AgentLog& log, TrafficCounter& traffic, UrlRecordQueue& urls, WorkerPool& crypto,
                         WorkerPool& lookups, std::shared_ptr<const ServingState> initial)
    : context(log, traffic, urls, loop, crypto, lookups) {
    context.state = std::move(initial);
}

ProxyServer::~ProxyServer() {
    if (!started) return;
    loop.Post([this] { Stop(); });
    loop.Join();
    acceptor.reset();
}

bool ProxyServer::Start(uint16_t listenPort, std::string& error) {
    if (!Extensions().connectEx) {
        error = "Winsock lacks ConnectEx";
        return false;
    }
    Socket listener = ListenLoopback(listenPort, error);
    if (!listener.Valid()) return false;
    port = listenPort;
    context.port = listenPort;
    if (!loop.Start(*this, error)) return false;
    started = true;
    loop.Post([this] { Begin(); });
    acceptor = std::make_unique<Acceptor>(std::move(listener), loop.Mailbox(),
                                          [this](AttachedSocket socket) { OnAccepted(socket); });
    if (!acceptor->Start()) {
        error = "no thread to accept connections";
        return false;
    }
    return true;
}

void ProxyServer::SetState(std::shared_ptr<const ServingState> next) {
    loop.Post([this, next] { Reroute(next); });
}

void ProxyServer::Reroute(std::shared_ptr<const ServingState> next) {
    context.state = std::move(next);
    int closed = 0;
    for (ClientConnection* connection = context.connections.First(); connection;) {
        ClientConnection* following = connection->next;  // it may close
        if (connection->Reroute()) ++closed;
        connection = following;
    }
    if (closed > 0) context.log.Write("closed " + std::to_string(closed) + " connections the new route does not take");
}

void ProxyServer::Begin() {
    dialer = new ServerDialer(loop, context.lookups);
    context.dialer = dialer;
    lastReport = GetTickCount();
}

void ProxyServer::OnAccepted(AttachedSocket socket) {
    if (stopping) {
        // Refused at once, with a reset: nothing lingers.
        const linger abortive{1, 0};
        setsockopt(socket.handle, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
        closesocket(socket.handle);
        return;
    }
    if (context.connections.Count() >= context.state->limits.maxClients) {
        // Room for the newcomer: idle or dripping connections cannot keep new clients out.
        context.connections.Quietest(GetTickCount())->Close();
        ++context.closes.evicted;
    }
    auto* connection = new ClientConnection(context);
    connection->Start(socket);
    loop.TickWithin(kTickMs);
}

DWORD ProxyServer::OnTick(DWORD now) {
    if (stopping) return INFINITE;
    // A burst of deadlines is worked off a slice at a time, with the connections' own
    // events in between, so that a flood of stalled clients holds up nobody else.
    int work = kWorkPerTick;
    for (ClientConnection* connection = context.connections.First(); connection && work > 0;) {
        ClientConnection* next = connection->next;  // the check may close it
        if (connection->CheckDeadlines(now)) --work;
        connection = next;
    }
    DWORD wait = dialer ? dialer->Expire(now) : INFINITE;
    if (work == 0) return 0;
    if (now - lastReport >= kReportMs) {
        lastReport = now;
        ReportCloses();
    }
    const CloseCounts& closes = context.closes;
    const bool toReport = closes.evicted || closes.requestLate || closes.farEndLate || closes.idle;
    if (context.connections.Count() > 0 || toReport) wait = std::min(wait, kTickMs);
    return wait;
}

void ProxyServer::ReportCloses() {
    CloseCounts& closes = context.closes;
    if (closes.evicted)
        context.log.Write("closed " + std::to_string(closes.evicted) + " connections quiet longest at the limit of " +
                          std::to_string(context.state->limits.maxClients) + " to make room for new clients");
    if (closes.requestLate)
        context.log.Write("closed " + std::to_string(closes.requestLate) +
                          " connections whose request did not come in time");
    if (closes.farEndLate)
        context.log.Write("gave up on " + std::to_string(closes.farEndLate) +
                          " far ends that did not connect or answer in time");
    if (closes.idle)
        context.log.Write("closed " + std::to_string(closes.idle) + " idle connections");
    closes = CloseCounts();
}

void ProxyServer::Stop() {
    stopping = true;
    ReportCloses();
    acceptor->Close();
    while (ClientConnection* connection = context.connections.First()) connection->Close();
    if (dialer) dialer->Close();
    dialer = nullptr;
    context.dialer = nullptr;
    loop.Quit();
}
