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
// else is closed unanswered. What the agent reports goes to the events interface.
// Reading happens on the link thread only; sends come from any thread and are serialised.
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

    // `paths` gives the data folder (daily log) and the agent configuration file; it
    // must outlive the endpoint.
    explicit XVorPipeServerAgent(const PathStore& paths);
    virtual ~XVorPipeServerAgent();
    XVorPipeServerAgent(const XVorPipeServerAgent&) = delete;
    XVorPipeServerAgent& operator=(const XVorPipeServerAgent&) = delete;

    // Set before the link thread starts; not owned.
    void SetEvents(IAgentLinkEvents* sink) { events = sink; }

    bool GetFlag(char* buffer, size_t size);
    // One received payload: its reports go to the events interface.
    bool OnData(const char* data, size_t length);

    // Binds the first free port from kFirstPort up and listens. `stop` (an event, may be
    // null) ends the search at once when it is signalled, and so does CloseSockets from
    // another thread: false, no listener.
    bool CreateListener(HANDLE stop = nullptr);
    // The next connection that proves to be the agent, waiting at most `timeoutMs`; it is
    // then reported as OnAgentConnected. Connections are read together while they send
    // their hello, so strangers that connect first do not hold the agent up. `stop` (an
    // event) and `agentProcess` end the wait early when they are signalled; either may
    // be null.
    AcceptOutcome AcceptClient(DWORD timeoutMs, HANDLE stop, HANDLE agentProcess);
    // Waits for ever: true when the agent connected.
    bool AcceptClient() { return AcceptClient(INFINITE, nullptr, nullptr) == AcceptOutcome::Accepted; }
    // The token the next connection must present; an empty token admits nobody.
    void ExpectToken(const std::string& token);
    // One frame to OnData. False when the link ended: a broken length closes both
    // sockets, a closed connection leaves them to the caller.
    bool ReceiveFrame();
    void CloseSockets();
    // Closes the agent's connection only (the listener stays).
    void CloseClient();

    bool Send(const char* bytes, int32_t length);
    bool Send(const std::string& payload) { return Send(payload.data(), static_cast<int32_t>(payload.size())); }

    static std::string BuildServerLine(const SServer& server, bool ruleMode);
    static std::string EncodeServerLine(const std::string& line);
    // The server pack; false when the server has no line (an empty ports, secret or
    // password) or it could not be sent. Remembering what is in force is the caller's.
    bool SendServerConfig(const SServer& server, bool ruleMode);
    bool SendStop();
    bool SendPacMode(bool ruleMode);

    bool HasListener();
    bool HasClient();
    int32_t GetPort() const { return port.load(); }

protected:
    const PathStore& paths;
    std::atomic<int32_t> port{kFirstPort};
    IAgentLinkEvents* events = nullptr;

private:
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
