#include "connection/xvor_pipe_server_agent.h"

#include <ws2tcpip.h>

#include <algorithm>

#include "connection/agent_link_events.h"
#include "connection/link_candidates.h"
#include "foundation/link_log.h"
#include "link/link_packs.h"
#include "link/server_line.h"
#include "model/agent_conf.h"
#include "model/path_store.h"

namespace {

// Tokens compared without stopping at the first difference.
bool SameToken(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

bool WriteAgentLocalPort(const std::string& confPath, int32_t port) {
    if (confPath.empty()) return false;
    std::lock_guard<std::mutex> guard(AgentConfFileLock());
    return WritePrivateProfileStringA("General", "localport", std::to_string(port).c_str(), confPath.c_str()) != FALSE;
}

XVorPipeServerAgent::XVorPipeServerAgent(const PathStore& store, IAgentLinkEvents& sink)
    : paths(store),
      events(sink),
      acceptEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      closedEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

XVorPipeServerAgent::~XVorPipeServerAgent() = default;

std::string XVorPipeServerAgent::LogFolder() const { return paths.GetBaseDir(); }

void XVorPipeServerAgent::WriteLocalPort(int32_t value) { WriteAgentLocalPort(paths.GetAgentConfPath(), value); }

void XVorPipeServerAgent::Close(SharedSocket& socket) {
    if (!socket) return;
    // Wakes a receive waiting on it in another thread; that call still holds the handle.
    socket->Close();
    socket.reset();
}

XVorPipeServerAgent::SharedSocket XVorPipeServerAgent::Listener() {
    std::lock_guard<std::mutex> guard(socketLock);
    return listener;
}

XVorPipeServerAgent::SharedSocket XVorPipeServerAgent::Client() {
    std::lock_guard<std::mutex> guard(socketLock);
    return client;
}

bool XVorPipeServerAgent::HasListener() { return Listener() != nullptr; }

bool XVorPipeServerAgent::HasClient() { return Client() != nullptr; }

void XVorPipeServerAgent::ExpectToken(const std::string& token) {
    std::lock_guard<std::mutex> guard(tokenLock);
    expectedToken = token;
}

bool XVorPipeServerAgent::CreateListener(HANDLE stop) {
    if (HasListener()) return true;
    if (!winsock.Start()) return false;
    ResetEvent(closedEvent.Get());

    UniqueSocket created(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!created) {
        WriteLinkLog(LogFolder(), "CreateSocket Fail errorcode:%d", WSAGetLastError());
        CloseSockets();
        return false;
    }
    // The pause between binds ends at once when the link is stopped or closed meanwhile:
    // the search may otherwise take minutes.
    HANDLE interrupts[2];
    DWORD interruptCount = 0;
    interrupts[interruptCount++] = closedEvent.Get();
    if (stop != nullptr) interrupts[interruptCount++] = stop;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    port = kFirstPort;
    for (;;) {
        address.sin_port = htons(static_cast<u_short>(port.load()));
        if (bind(created.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        WriteLinkLog(LogFolder(), "bind failed errorcode:%d port:%d", WSAGetLastError(), port.load());
        if (++port > kLastPort ||
            WaitForMultipleObjects(interruptCount, interrupts, FALSE, kBindRetryMs) != WAIT_TIMEOUT) {
            created.Reset();
            CloseSockets();
            return false;
        }
    }
    WriteLocalPort(port);
    WriteLinkLog(LogFolder(), "bind ok  port:%d", port.load());
    if (listen(created.Get(), 1) != 0) {
        WriteLinkLog(LogFolder(), "listen errorcode:%d", static_cast<int>(GetLastError()));
        created.Reset();
        CloseSockets();
        return false;
    }
    // Accepting waits on an event, so that a time-out, a stop or the agent's end can
    // cut the wait short.
    ResetEvent(acceptEvent.Get());
    WSAEventSelect(created.Get(), acceptEvent.Get(), FD_ACCEPT);
    std::lock_guard<std::mutex> guard(socketLock);
    // Closed while it was being made: it does not outlive the close.
    if (WaitForSingleObject(closedEvent.Get(), 0) == WAIT_OBJECT_0) {
        port = kFirstPort;
        return false;
    }
    listener = std::make_shared<LinkSocket>(std::move(created));
    return true;
}

bool XVorPipeServerAgent::Admit(const std::string& hello) {
    std::string token;
    if (!link::ParseHelloReport(hello, token)) return false;
    std::lock_guard<std::mutex> guard(tokenLock);
    if (!SameToken(token, expectedToken)) return false;
    // One connection per token: the next start of the agent brings a new one.
    expectedToken.clear();
    return true;
}

XVorPipeServerAgent::AcceptOutcome XVorPipeServerAgent::AcceptClient(DWORD timeoutMs, HANDLE stop,
                                                                     HANDLE agentProcess) {
    const DWORD start = GetTickCount();
    // Connections not yet proved; closed unanswered when this call ends without them.
    LinkCandidates candidates(LogFolder(), [this](const std::string& hello) { return Admit(hello); });
    for (;;) {
        SharedSocket waiting;
        {
            std::lock_guard<std::mutex> guard(socketLock);
            if (!listener) return AcceptOutcome::Failed;
            if (client) return AcceptOutcome::Accepted;
            waiting = listener;
        }
        UniqueSocket admitted;
        link::FrameReader stream;
        if (candidates.TakeAgent(admitted, stream)) {
            {
                std::lock_guard<std::mutex> guard(socketLock);
                if (listener != waiting) return AcceptOutcome::Failed;  // closed meanwhile
                BOOL on = TRUE;
                setsockopt(admitted.Get(), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
                setsockopt(waiting->Get(), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
                client = std::make_shared<LinkSocket>(std::move(admitted));
                reader = std::move(stream);
            }
            events.OnAgentConnected();
            return AcceptOutcome::Accepted;
        }
        DWORD remaining = INFINITE;
        if (timeoutMs != INFINITE) {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs) return AcceptOutcome::TimedOut;
            remaining = timeoutMs - elapsed;
        }
        HANDLE handles[5];
        DWORD count = 0;
        handles[count++] = closedEvent.Get();
        if (stop != nullptr) handles[count++] = stop;
        handles[count++] = candidates.ReadableEvent();
        handles[count++] = acceptEvent.Get();
        if (agentProcess != nullptr) handles[count++] = agentProcess;
        const DWORD woke =
            WaitForMultipleObjects(count, handles, FALSE, std::min(remaining, candidates.UntilNextDeadline()));
        // A waiting connection's time ran out (the next pass drops it), or ours.
        if (woke == WAIT_TIMEOUT) continue;
        const HANDLE which = woke < WAIT_OBJECT_0 + count ? handles[woke - WAIT_OBJECT_0] : nullptr;
        if (which == agentProcess && which != nullptr) return AcceptOutcome::AgentGone;
        if (which != candidates.ReadableEvent() && which != acceptEvent.Get()) {
            // Closed or stopped while waiting.
            WriteLinkLog(LogFolder(), "accept errorcode:%d", WSAEINTR);
            CloseSockets();
            return AcceptOutcome::Failed;
        }
        // Accepting only once the listener says a connection waits (Wine may not signal
        // the next one after an accept that found none), and on every pass it does, so
        // that busy candidates do not keep new ones out. The event is set again while
        // more wait.
        if (WaitForSingleObject(acceptEvent.Get(), 0) != WAIT_OBJECT_0) continue;
        WSANETWORKEVENTS happened{};
        WSAEnumNetworkEvents(waiting->Get(), acceptEvent.Get(), &happened);
        sockaddr_in peer{};
        int peerLength = sizeof peer;
        UniqueSocket accepted(accept(waiting->Get(), reinterpret_cast<sockaddr*>(&peer), &peerLength));
        if (accepted) {
            candidates.Add(std::move(accepted), ntohs(peer.sin_port));
            continue;
        }
        const int error = WSAGetLastError();
        // None after all, or one that was gone before we took it.
        if (error == WSAEWOULDBLOCK || error == WSAECONNRESET) continue;
        WriteLinkLog(LogFolder(), "accept errorcode:%d", error);
        CloseSockets();
        return AcceptOutcome::Failed;
    }
}

bool XVorPipeServerAgent::ReceiveFrame() {
    // Held for the whole read: a close meanwhile wakes it, and never frees the handle.
    const SharedSocket reading = Client();
    if (!reading) return true;
    std::string payload;
    for (;;) {
        switch (reader.Next(payload)) {
        case link::FrameReader::Event::Frame: OnData(payload); return true;
        case link::FrameReader::Event::Broken: CloseSockets(); return false;
        case link::FrameReader::Event::None: break;
        }
        char chunk[8192];
        const int got = reading->Receive(chunk, sizeof chunk);
        if (got <= 0) return false;
        reader.Feed(chunk, static_cast<size_t>(got));
    }
}

void XVorPipeServerAgent::CloseSockets() {
    port = kFirstPort;
    std::lock_guard<std::mutex> guard(socketLock);
    Close(client);
    Close(listener);
    SetEvent(closedEvent.Get());
}

void XVorPipeServerAgent::CloseClient() {
    std::lock_guard<std::mutex> guard(socketLock);
    Close(client);
}

void XVorPipeServerAgent::OnData(const std::string& payload) {
    for (link::Report& report : link::ReadReports(payload)) {
        switch (report.kind) {
        case link::Report::Kind::Status: events.OnAgentStatus(report.status); break;
        case link::Report::Kind::Traffic: events.OnAgentTraffic(report.sent, report.received); break;
        case link::Report::Kind::UrlRecords:
            for (link::UrlRecord& visited : report.records) {
                auto record = std::make_unique<XUrlRecord>();
                record->method = std::move(visited.method);
                record->host = std::move(visited.host);
                record->url = std::move(visited.url);
                record->protocol = std::move(visited.protocol);
                record->userAgent = std::move(visited.agent);
                events.OnAgentUrlRecord(std::move(record));
            }
            break;
        }
    }
}

bool XVorPipeServerAgent::Send(const std::string& payload) {
    if (payload.empty() || payload.size() > static_cast<size_t>(kMaxSendPayload)) return false;
    const std::string frame = link::EncodeFrame(payload);
    std::lock_guard<std::mutex> sending(sendLock);
    // Held for the whole send: a close meanwhile cannot hand its handle to another socket.
    const SharedSocket target = Client();
    if (!target) return false;
    // One call for the whole frame: a pack is never interleaved with another sender's.
    const int sent = send(target->Get(), frame.data(), static_cast<int>(frame.size()), 0);
    return sent == static_cast<int>(frame.size());
}

std::string XVorPipeServerAgent::BuildServerLine(const SServer& source, bool ruleMode) {
    SServer server = source;
    const ServerLineFields fields{server.GetPingHost(), server.GetPorts(),     server.GetSecret(),
                                  server.GetStarosPassword(), server.GetLocalPort(), ruleMode};
    return EncodeServerLine(ComposeServerLine(fields));
}

bool XVorPipeServerAgent::SendServerConfig(const SServer& chosen, bool ruleMode) {
    const std::string line = BuildServerLine(chosen, ruleMode);
    if (line.empty()) return false;
    return Send(link::BuildServerPack(line));
}

bool XVorPipeServerAgent::SendStop() { return Send(link::BuildStopPack()); }

bool XVorPipeServerAgent::SendPacMode(bool ruleMode) { return Send(link::BuildPacModePack(ruleMode)); }
