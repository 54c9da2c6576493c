#include "connection/link_candidates.h"

#include <utility>

#include "foundation/link_log.h"

LinkCandidates::LinkCandidates(std::string folder, Proof proof)
    : logFolder(std::move(folder)), proves(std::move(proof)), readable(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

// The sockets go before the event they signal.
LinkCandidates::~LinkCandidates() {
    waiting.clear();
    agent.reset();
}

void LinkCandidates::Add(UniqueSocket socket, unsigned short peerPort) {
    auto candidate = std::make_unique<Candidate>();
    candidate->socket = std::move(socket);
    candidate->since = GetTickCount();
    candidate->peerPort = peerPort;
    // Non-blocking from here on: its reads and its end signal the shared event.
    WSAEventSelect(candidate->socket.Get(), readable.Get(), FD_READ | FD_CLOSE);
    const Verdict verdict = ReadFrom(*candidate);
    if (verdict != Verdict::Waiting) {
        Settle(std::move(candidate), verdict);
        return;
    }
    if (waiting.size() >= kMaxWaiting) {
        std::unique_ptr<Candidate> oldest = std::move(waiting.front());
        waiting.erase(waiting.begin());
        const Verdict last = ReadFrom(*oldest);
        Settle(std::move(oldest), last == Verdict::Agent ? last : Verdict::Refused);
    }
    waiting.push_back(std::move(candidate));
}

void LinkCandidates::Settle(std::unique_ptr<Candidate> candidate, Verdict verdict) {
    if (verdict == Verdict::Agent && !agent) {
        agent = std::move(candidate);
        return;
    }
    WriteLinkLog(logFolder, "refused a connection from port:%d", candidate->peerPort);
}

LinkCandidates::Verdict LinkCandidates::ReadFrom(Candidate& candidate) {
    std::string payload;
    for (;;) {
        switch (candidate.reader.Next(payload)) {
        case link::FrameReader::Event::Frame: return proves(payload) ? Verdict::Agent : Verdict::Refused;
        case link::FrameReader::Event::Broken: return Verdict::Refused;
        case link::FrameReader::Event::None: break;
        }
        char chunk[512];
        const int got = recv(candidate.socket.Get(), chunk, sizeof chunk, 0);
        if (got > 0) {
            candidate.reader.Feed(chunk, static_cast<size_t>(got));
            continue;
        }
        // Nothing more for now (the event is set again when more comes), or closed.
        if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK) break;
        return Verdict::Refused;
    }
    return GetTickCount() - candidate.since >= kHelloTimeoutMs ? Verdict::Refused : Verdict::Waiting;
}

void LinkCandidates::ReadAll() {
    // Reset before reading: whatever arrives after a read sets it again.
    ResetEvent(readable.Get());
    for (auto it = waiting.begin(); it != waiting.end();) {
        const Verdict verdict = ReadFrom(**it);
        if (verdict == Verdict::Waiting) {
            ++it;
            continue;
        }
        Settle(std::move(*it), verdict);
        it = waiting.erase(it);
    }
}

bool LinkCandidates::TakeAgent(UniqueSocket& proved, link::FrameReader& reader) {
    if (!agent && (WaitForSingleObject(readable.Get(), 0) == WAIT_OBJECT_0 || UntilNextDeadline() == 0)) ReadAll();
    if (!agent) return false;
    WSAEventSelect(agent->socket.Get(), nullptr, 0);
    u_long blocking = 0;
    ioctlsocket(agent->socket.Get(), FIONBIO, &blocking);
    proved = std::move(agent->socket);
    reader = std::move(agent->reader);
    agent.reset();
    return true;
}

DWORD LinkCandidates::UntilNextDeadline() const {
    if (waiting.empty()) return INFINITE;
    const DWORD elapsed = GetTickCount() - waiting.front()->since;
    return elapsed >= kHelloTimeoutMs ? 0 : kHelloTimeoutMs - elapsed;
}
