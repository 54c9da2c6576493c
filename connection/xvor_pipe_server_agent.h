#pragma once
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "connection/link_socket.h"
#include "connection/winsock_session.h"
#include "foundation/unique_handle.h"
#include "link/link_frame.h"
#include "model/server.h"

class IAgentLinkEvents;
class PathStore;

// Our end of the agent link: a listener on 127.0.0.1 from port 49152 up, the agent's one
// connection, length-prefixed JSON frames both ways (link/). A connection counts as the
// agent only once its first frame carries the token the agent was started with; anything
// else is closed unanswered. It does the I/O and reports to the events interface: the
// agent's admission and what the agent says. It keeps no state of the connection (what
// is in force belongs to the state machine) and starts no process (the link thread does).
//
// Threads: the link thread (XVorPipeServer) alone listens, accepts and reads, and the
// reports reach `events` on it. Sends come from any thread and are serialised; a close
// from any thread wakes the link thread from its accept or receive.
class XVorPipeServerAgent {
public:
    static constexpr int32_t kFirstPort = 49152;
    static constexpr int32_t kLastPort = 65533;
    // The most the sending side puts in one frame.
    static constexpr int32_t kMaxSendPayload = 4096;
    // Between failed binds of the port search.
    static constexpr DWORD kBindRetryMs = 100;

    enum class AcceptOutcome {
        Accepted,   // the agent is connected
        TimedOut,   // nobody proved to be the agent in time; the listener stays
        AgentGone,  // the agent's process ended first; the listener stays
        Failed,     // no listener, an accept error, or closed or stopped meanwhile
    };

    // `paths` gives the data folder (daily log) and the agent configuration file; it and
    // `events` must outlive the endpoint.
    XVorPipeServerAgent(const PathStore& paths, IAgentLinkEvents& events);
    ~XVorPipeServerAgent();
    XVorPipeServerAgent(const XVorPipeServerAgent&) = delete;
    XVorPipeServerAgent& operator=(const XVorPipeServerAgent&) = delete;

    // --- the link thread's --------------------------------------------------------------
    // Binds the first free port from kFirstPort up, writes it to the agent configuration
    // and listens. `stop` (an event, may be null) ends the search at once when it is
    // signalled, and so does CloseSockets from another thread: false, no listener.
    bool CreateListener(HANDLE stop = nullptr);
    // The token the next connection must present; an empty token admits nobody.
    void ExpectToken(const std::string& token);
    // The next connection that proves to be the agent, waiting at most `timeoutMs`
    // (INFINITE: for ever); it is then reported as OnAgentConnected. Connections are read
    // together while they send their hello, so strangers that connect first do not hold
    // the agent up. `stop` (an event) and `agentProcess` end the wait early when they are
    // signalled; either may be null.
    AcceptOutcome AcceptClient(DWORD timeoutMs, HANDLE stop, HANDLE agentProcess);
    // One frame, its reports to the events. False when the link ended: a broken length
    // closes both sockets, a closed connection leaves them to the caller.
    bool ReceiveFrame();

    // --- any thread -----------------------------------------------------------------------
    // Both sockets; the port search starts again from kFirstPort.
    void CloseSockets();
    // The agent's connection only (the listener stays).
    void CloseClient();
    bool HasListener();
    bool HasClient();
    // The port being bound or last bound.
    int32_t GetPort() const { return port.load(); }

    // One frame with the payload, in one send; false when no agent is connected, the
    // payload is empty or longer than kMaxSendPayload, or the socket took less.
    bool Send(const std::string& payload);
    // The server line, enciphered; empty when the server has none (an empty ports, secret
    // or password).
    static std::string BuildServerLine(const SServer& server, bool ruleMode);
    // The server pack; false when the server has no line or it could not be sent.
    bool SendServerConfig(const SServer& server, bool ruleMode);
    bool SendStop();
    bool SendPacMode(bool ruleMode);

private:
    // One received payload: its reports go to the events.
    void OnData(const std::string& payload);
    // Writes the port to "localport" in [General] of the agent configuration.
    void WriteLocalPort(int32_t value);
    std::string LogFolder() const;
    // Whether a hello carries the token expected now.
    bool Admit(const std::string& hello);

    // A socket shared by its member and by every call using it: a close from another
    // thread shuts it down (a waiting receive wakes) and drops the member, and the handle
    // is closed when the last call lets go, so its value is never reused under a call.
    using SharedSocket = std::shared_ptr<LinkSocket>;
    static void Close(SharedSocket& socket);
    SharedSocket Listener();
    SharedSocket Client();

    const PathStore& paths;
    IAgentLinkEvents& events;
    std::atomic<int32_t> port{kFirstPort};
    WinsockSession winsock;
    UniqueKernelHandle acceptEvent;  // signalled when a connection waits on the listener
    UniqueKernelHandle closedEvent;  // set by CloseSockets, so that a waiting accept or search ends
    std::mutex socketLock;           // guards the two members, never held across a blocking call
    SharedSocket listener;
    SharedSocket client;
    link::FrameReader reader;        // the client's stream; the link thread's only
    std::mutex tokenLock;
    std::string expectedToken;
    std::mutex sendLock;
};

// Writes the port as decimal text to "localport" in [General] of the file, under the
// configuration file lock.
bool WriteAgentLocalPort(const std::string& confPath, int32_t port);
