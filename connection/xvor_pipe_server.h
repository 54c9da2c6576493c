#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "connection/xvor_pipe_server_agent.h"
#include "foundation/thread.h"
#include "foundation/unique_handle.h"

class IAgentLinkEvents;
class PathStore;

// The agent link's thread, "XVor pipe recv": keeps the endpoint listening, (re)starts the
// agent with a fresh token, has the endpoint accept it and read its reports, and restarts
// the agent whenever the link fails or the agent does not connect in time. Restarts wait
// longer each time while the agent keeps failing (RestartDelay). A stop ends every wait
// at once. It owns the agent process; the endpoint, which does the I/O, is its owner's
// (the state machine sends through it) and this thread drives its listening and reading.
// What becomes of the agent (lost, not startable) goes to the events interface.
class XVorPipeServer : public Thread {
public:
    // How long a started agent has to connect.
    static constexpr DWORD kAcceptTimeoutMs = 10000;

    // All three must outlive the thread.
    XVorPipeServer(XVorPipeServerAgent& endpoint, const PathStore& paths, IAgentLinkEvents& events);
    ~XVorPipeServer() override;

    // Starts the thread unless it was ever started.
    void Start();
    // Ends the loop, closes the endpoint's sockets, joins, and terminates the agent. Only
    // the first call does anything: afterwards the agent's program file may be another
    // copy's, whose agent is not ours to end.
    void Stop();
    bool WasStarted() const { return started.load(); }

    // Ends our agent and starts it again; false when it could not be started.
    bool RestartAgent();
    // False, with nothing started, when no token can be made or the process not created.
    bool LaunchAgent(const std::string& programPath, const std::string& folder);
    // Terminates the agent we started and agents an earlier run of ours left behind (the
    // same program file); no other process.
    void KillAgentProcesses();

    // Where a start's one-time token comes from: the system's random bytes, unless a test
    // makes it fail (empty).
    static std::function<std::string()> makeToken;

protected:
    void Run() override;

private:
    // True when the stop came during the pause.
    bool PauseUnlessStopped(DWORD milliseconds);

    XVorPipeServerAgent& endpoint;
    const PathStore& paths;
    IAgentLinkEvents& events;
    std::atomic<bool> running{false};
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    UniqueKernelHandle stopEvent;
    std::mutex agentLock;  // guards the process handle: started on the link thread, ended by Stop too
    UniqueKernelHandle agentProcess;
};
