#include "agent/proxy_server.h"

#include "agent/client_connection.h"
#include "agent/server_dialer.h"
#include "agent/winsock_ext.h"

namespace {
// How often deadlines are looked at while connections are open.
constexpr DWORD kTickMs = 500;
// Counts of refused and timed-out connections go to the log at most this often.
constexpr DWORD kReportMs = 10000;
}  // namespace

ProxyServer::ProxyServer(AgentLog& log, TrafficCounter& traffic, UrlRecordQueue& urls, WorkerPool& crypto,
                         WorkerPool& lookups, std::shared_ptr<const ServingState> initial)
    : context(log, traffic, urls, loop, crypto, lookups), state(std::move(initial)) {}

ProxyServer::~ProxyServer() {
    if (!started) return;
    loop.Post([this] { Stop(); });
    loop.Join();
}

bool ProxyServer::Start(uint16_t listenPort, std::string& error) {
    if (!Extensions().acceptEx || !Extensions().connectEx) {
        error = "Winsock lacks AcceptEx or ConnectEx";
        return false;
    }
    Socket listener = ListenLoopback(listenPort, error);
    if (!listener.Valid()) return false;
    port = listenPort;
    context.port = listenPort;
    if (!loop.Start(*this, error)) return false;
    started = true;
    // The listener moves to the loop thread, which owns everything from now on.
    auto handed = std::make_shared<Socket>(std::move(listener));
    loop.Post([this, handed] { Begin(std::move(*handed)); });
    return true;
}

void ProxyServer::SetState(std::shared_ptr<const ServingState> next) {
    loop.Post([this, next] { state = next; });
}

void ProxyServer::Begin(Socket listener) {
    dialer = new ServerDialer(loop);
    context.dialer = dialer;
    acceptor = new Acceptor(loop, *this, std::move(listener));
    if (!acceptor->Arm()) context.log.Write("local proxy cannot accept connections, error " + std::to_string(WSAGetLastError()));
    lastReport = GetTickCount();
}

void ProxyServer::OnAccepted(SOCKET socket) {
    if (stopping) {
        closesocket(socket);
        return;
    }
    if (context.connections.Count() >= state->limits.maxClients) {
        // Refused at once, with a reset: the client learns now, and nothing lingers.
        const linger abortive{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
        closesocket(socket);
        ++context.closes.refused;
        loop.TickWithin(kTickMs);
        return;
    }
    auto* connection = new ClientConnection(context, state);
    connection->Start(socket);
    loop.TickWithin(kTickMs);
}

DWORD ProxyServer::OnTick(DWORD now) {
    if (stopping) return INFINITE;
    for (ClientConnection* connection = context.connections.First(); connection;) {
        ClientConnection* next = connection->next;  // the check may close it
        connection->CheckDeadlines(now);
        connection = next;
    }
    DWORD wait = INFINITE;
    if (acceptor && !acceptor->Arm()) wait = 1000;  // out of sockets: try again soon
    if (dialer) wait = std::min(wait, dialer->Expire(now));
    if (now - lastReport >= kReportMs) {
        lastReport = now;
        ReportCloses();
    }
    const CloseCounts& closes = context.closes;
    const bool toReport = closes.refused || closes.requestLate || closes.farEndLate || closes.idle;
    if (context.connections.Count() > 0 || toReport) wait = std::min(wait, kTickMs);
    return wait;
}

void ProxyServer::ReportCloses() {
    CloseCounts& closes = context.closes;
    if (closes.refused)
        context.log.Write("refused " + std::to_string(closes.refused) + " connections over the limit of " +
                          std::to_string(state->limits.maxClients));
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
    if (acceptor) acceptor->Close();
    acceptor = nullptr;
    while (ClientConnection* connection = context.connections.First()) connection->Close();
    if (dialer) dialer->Close();
    dialer = nullptr;
    context.dialer = nullptr;
    loop.Quit();
}
