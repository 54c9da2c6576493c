#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "connection/agent_link_events.h"
#include "connection/proxy_state.h"
#include "connection/sys_proxy_setting.h"
#include "connection/xvor_pipe_server.h"
#include "connection/xvor_pipe_server_agent.h"
#include "foundation/message_sender.h"
#include "model/server.h"

class CheckUserState;
class IDataStore;
class IVpnTaskManager;
class TaskManager;

// The connection state machine: hands the server to the agent, follows the agent's
// reports and the connectivity check, switches the system proxy, keeps the routing mode
// in step with the agent and posts every change of state.
//
// What always holds: the system proxy points at us only while the agent we started
// serves the connection's server on the connection's port (Checking, Connected); in every
// other state ours is off and the user's own settings are back. A report or a verdict
// that belongs to a connection that has ended moves nothing: a "running" that answers a
// server sent before the last stop, a "stopping" that answers a stop, a check's verdict
// when a later check was started.
//
// Transitions come from the user interface, the link thread and the check's worker; each
// runs whole under one lock, and so does every send of the server (a stop and a resend
// never cross).
class ProxyManager : public MessageSender, public IAgentLinkEvents {
public:
    // `store` gives the agent's paths; `tasks` starts the connectivity check. Neither is
    // owned.
    ProxyManager(IDataStore* store, TaskManager* tasks);
    ~ProxyManager() override;
    ProxyManager(const ProxyManager&) = delete;
    ProxyManager& operator=(const ProxyManager&) = delete;

    // The facade's account-check state and report sink; set before the agent files are
    // written, not owned.
    void SetCheckUserState(CheckUserState* state) { checkUserState = state; }
    void SetReportListener(IAgentReportListener* listener);

    bool ExtractAgentFiles();

    // A connection through the server: Connecting, and the server to the agent (now, or
    // when it connects). From any state but Connected.
    void Connect(SServer server);
    // The agent serves: ours on, then the check (Checking) or Connected.
    void BeginConnectionCheck();
    void SetConnectedState();
    // Back to Idle without a word to the agent (it stopped by itself): ours off, nothing
    // in force any more.
    void Reset();
    // The latest check's verdict counts, and only while Checking.
    void OnCheckPassed();
    void OnCheckFailed();
    // The one end of a connection, whoever ends it: the check timer and ours off, the
    // stop to the agent when a connection was under way, nothing in force, Idle at once
    // (whether or not the agent could be told).
    void Stop();
    // The program is ending: the link closes and the agent ends; nothing reaches an
    // agent afterwards, and neither the system proxy nor an agent is touched again (the
    // destructor included). Only the first call does anything.
    void EndAgent();
    void SetPacMode(uint8_t mode);
    void SendPacMode(uint8_t mode);
    std::string GetAgentConfPath();

    // The link thread's reports.
    void OnAgentConnected() override;
    void OnAgentLost() override;
    void OnAgentUnavailable() override;
    void OnAgentStatus(const std::string& status) override;
    void OnAgentTraffic(int64_t sent, int64_t received) override;
    void OnAgentUrlRecord(std::unique_ptr<XUrlRecord> record) override;

    ProxyState GetState() const { return static_cast<ProxyState>(state.load()); }
    uint8_t GetPacMode() const { return pacMode.load(); }
    // The port the agent serves, the system proxy and the check use: the connected
    // server's local port when it is a valid port, else the configured one.
    std::string GetLocalPort();
    XVorPipeServerAgent& GetEndpoint() { return endpoint; }
    SysProxySetting& GetSysProxy() { return sysProxy; }

    // Read by the windows after WM_PROXY_STATE_CHANGED.
    std::atomic<int32_t> state{Idle};
    std::atomic<uint8_t> pacMode{PacModeRule};

private:
    // Caller holds transitionLock.
    void EnterState(ProxyState next);
    void SendPacModeLocked(uint8_t mode);
    void SendServerLocked();
    bool SwitchOursOn();
    void SwitchOursOff();
    void SetCheckTimer(bool on);
    // True when this verdict answers the latest check started.
    bool TakeVerdict();

    std::recursive_mutex transitionLock;
    uint8_t lastSentPacMode = PacModeRule;
    std::string localPort;
    // The server the agent is to serve while a connection is wanted (its local port made
    // the connection's port); empty in Idle.
    std::optional<SServer> inForce;
    // Stops the agent has not answered yet on this link: the reports before their
    // "stopping" belong to connections that ended.
    int unansweredStops = 0;
    // Checks started whose verdict has not come.
    int unansweredChecks = 0;
    bool oursOn = false;
    // No agent could be started; cleared when one connects.
    bool agentUnavailable = false;
    std::atomic<bool> agentEnded{false};
    IDataStore* dataStore;
    TaskManager* tasks;
    CheckUserState* checkUserState = nullptr;
    std::atomic<IAgentReportListener*> reportListener{nullptr};
    // The agent link: what is sent goes through the endpoint; the link thread keeps it
    // connected to the agent it starts. The thread is declared after it: it ends first.
    XVorPipeServerAgent endpoint;
    XVorPipeServer pipeServer;
    SysProxySetting sysProxy;
};

// The port text when it names a port (1 to 65535, decimal digits), in plain decimal;
// empty otherwise.
std::string ValidLocalPort(const std::string& text);
