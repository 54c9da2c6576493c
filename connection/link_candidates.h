#pragma once
#include <winsock2.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/unique_handle.h"
#include "link/link_frame.h"

// Connections to the link port that have not yet proved to be the agent. They are read
// all together, without blocking, so that silent or slow strangers never make the agent
// wait behind them: each has a few seconds of its own to send the hello, and when too
// many wait at once the one waiting longest is dropped (read one last time first, so the
// agent is never dropped once its hello is in). Used by the accepting (link) thread only.
class LinkCandidates {
public:
    // How long a new connection has to send its hello.
    static constexpr DWORD kHelloTimeoutMs = 3000;
    // Connections waiting at once.
    static constexpr size_t kMaxWaiting = 16;

    using Proof = std::function<bool(const std::string& hello)>;

    // `proves` tells the agent's hello; `logFolder` receives a line for every connection
    // refused.
    LinkCandidates(std::string logFolder, Proof proves);
    ~LinkCandidates();
    LinkCandidates(const LinkCandidates&) = delete;
    LinkCandidates& operator=(const LinkCandidates&) = delete;

    // Signalled when a waiting connection has something to read or was closed.
    HANDLE ReadableEvent() const { return readable.Get(); }

    // Watches a connection just accepted, and reads what it has sent already.
    void Add(UniqueSocket socket, unsigned short peerPort);

    // The connection that proved to be the agent, back in blocking mode, with its stream
    // (whatever followed the hello stays in `reader`). Reads the waiting connections
    // first when something came or a time ran out; those that sent anything else, broke
    // their framing, closed or ran out of time are closed unanswered.
    bool TakeAgent(UniqueSocket& agent, link::FrameReader& reader);

    // Milliseconds until the next connection runs out of time; INFINITE when none waits.
    DWORD UntilNextDeadline() const;

private:
    struct Candidate {
        UniqueSocket socket;
        link::FrameReader reader;
        DWORD since = 0;
        unsigned short peerPort = 0;
    };
    enum class Verdict { Waiting, Agent, Refused };

    Verdict ReadFrom(Candidate& candidate);
    // Keeps the agent, or refuses the connection.
    void Settle(std::unique_ptr<Candidate> candidate, Verdict verdict);
    void ReadAll();

    std::string logFolder;
    Proof proves;
    UniqueKernelHandle readable;
    std::vector<std::unique_ptr<Candidate>> waiting;  // oldest first
    std::unique_ptr<Candidate> agent;                 // proved, not yet taken
};
