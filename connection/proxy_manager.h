#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "client/task_starter.h"
#include "connection/agent_link_events.h"
#include "connection/proxy_state.h"
#include "connection/sys_proxy_setting.h"
#include "connection/xvor_pipe_server.h"
#include "foundation/message_sender.h"
#include "model/data_user.h"
#include "model/server.h"

class CheckUserState;
class IDataStore;
class IVpnTaskManager;
class TaskManager;

// The connection state machine: switches the system proxy, hands the server to the agent,
// follows the agent's reports and the connectivity check, keeps the routing mode in step
// with the agent and posts every change of state. Transitions come from the user
// interface, the link thread and the check's worker; each runs whole under one lock, and
// so does every send of the server (a stop and a resend never cross).
class ProxyManager : public MessageSender, public DataUser, public TaskStarter, public IAgentLinkEvents {
public:
    // `tasks` is the manager that also starts the connectivity check.
    ProxyManager(IDataStore* store, TaskManager* tasks);
    ~ProxyManager() override;
    ProxyManager(const ProxyManager&) = delete;
    ProxyManager& operator=(const ProxyManager&) = delete;

    // The facade's account-check state and report sink; set before the agent files are
    // written, not owned.
    void SetCheckUserState(CheckUserState* state) { checkUserState = state; }
    void SetReportListener(IAgentReportListener* listener);

    bool ExtractAgentFiles();
    static bool WriteResourceToFile(HMODULE module, HRSRC resource, const std::string& path);

    void Connect(SServer server);
    void BeginConnectionCheck();
    void SetConnectedState();
    void Reset();
    // The check's verdict counts only while it is awaited: a pass while Checking, a
    // failure while Checking or CheckFailed.
    void OnCheckPassed();
    void OnCheckFailed();
    void Stop();
    void SetPacMode(uint8_t mode);
    void SendPacMode(uint8_t mode);
    std::string GetAgentConfPath();

    // The link thread's reports. "running" counts only while a configuration is in
    // force: after a stop nothing the agent says moves the state on.
    void OnAgentConnected() override;
    void OnAgentStatus(const std::string& status) override;
    void OnAgentTraffic(int64_t sent, int64_t received) override;
    void OnAgentUrlRecord(std::unique_ptr<XUrlRecord> record) override;

    ProxyState GetState() const { return static_cast<ProxyState>(state.load()); }
    uint8_t GetPacMode() const { return pacMode.load(); }
    std::string GetLocalPort();
    XVorPipeServer& GetPipeServer() { return pipeServer; }
    SysProxySetting& GetSysProxy() { return sysProxy; }

    // Read by the windows after WM_PROXY_STATE_CHANGED.
    std::atomic<int32_t> state{Idle};
    std::atomic<uint8_t> pacMode{PacModeRule};

private:
    // Caller holds transitionLock.
    void EnterState(ProxyState next);
    void SendPacModeLocked(uint8_t mode);
    void SetConnectedStateLocked();
    void SetCheckTimer(bool on);

    std::recursive_mutex transitionLock;
    uint8_t lastSentPacMode = PacModeRule;
    std::string localPort;
    TaskManager* tasks;
    CheckUserState* checkUserState = nullptr;
    std::atomic<IAgentReportListener*> reportListener{nullptr};
    XVorPipeServer pipeServer;
    SysProxySetting sysProxy;
};
