#pragma once
#include <atomic>
#include <string>

#include "connection/xvor_pipe_server_agent.h"
#include "foundation/thread.h"

class IAgentReportListener;
class IAgentStateListener;

// The agent link's receive thread, "XVor pipe recv": keeps a listener, (re)starts the
// agent, accepts it, hands it the remembered server again after each reconnection, reads
// its reports and restarts it whenever the link fails.
class XVorPipeServer : public Thread, public XVorPipeServerAgent {
public:
    explicit XVorPipeServer(const PathStore& paths);
    ~XVorPipeServer() override;

    // Set before Start; not owned.
    void SetListeners(IAgentStateListener* state, IAgentReportListener* reports);

    // Starts the thread unless it was ever started.
    void Start();
    // Ends the loop, closes the sockets, terminates the agent and joins.
    void Stop();
    bool WasStarted() const { return started.load(); }
    bool IsRunning() const { return running.load(); }

    void RestartAgent();
    bool LaunchAgent(const std::string& programPath, const std::string& folder);
    static void KillAgentProcesses();
    static bool EnableDebugPrivilege();

    void OnStatus(const std::string& status) override;
    void OnTraffic(int64_t sent, int64_t received) override;
    void OnUrlRecord(std::unique_ptr<XUrlRecord> record) override;

protected:
    void Run() override;

private:
    std::atomic<bool> running{false};
    std::atomic<bool> started{false};
    IAgentStateListener* stateListener = nullptr;
    IAgentReportListener* reportListener = nullptr;
};
