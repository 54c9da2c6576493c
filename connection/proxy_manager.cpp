#include "connection/proxy_manager.h"

#include "client/messages.h"
#include "client/task_manager.h"
#include "connection/agent_files.h"
#include "connection/agent_process.h"
#include "connection/check_user_state.h"
#include "model/configure.h"
#include "model/data_store.h"
#include "model/path_store.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}  // namespace

ProxyManager::ProxyManager(IDataStore* store, TaskManager* manager)
    : localPort(Configure::GetInstance()->GetVpnConfig()->GetLocalPort()),
      dataStore(store),
      tasks(manager),
      endpoint(store->GetPathStore(), *this),
      pipeServer(endpoint, store->GetPathStore(), *this) {
    sysProxy.Disable();
}

ProxyManager::~ProxyManager() {
    // After the program's end nothing is touched again: a copy started since may have
    // switched its own proxy on and started its own agent.
    if (agentEnded) return;
    sysProxy.Disable();
    pipeServer.Stop();
}

void ProxyManager::SetReportListener(IAgentReportListener* listener) { reportListener = listener; }

bool ProxyManager::ExtractAgentFiles() {
    const PathStore& paths = dataStore->GetPathStore();
    // An agent an earlier run left behind keeps its program file from being replaced: it
    // ends first. Once our link runs, the agent running from that file is our own.
    if (!pipeServer.WasStarted()) KillStaleAgents(paths.GetAgentLaunchPath());
    if (!WriteAgentFiles(paths)) return false;
    // The template names the first port; a running link may have bound another one, and
    // the next agent start must find that.
    if (pipeServer.WasStarted()) WriteAgentLocalPort(GetAgentConfPath(), endpoint.GetPort());
    pipeServer.Start();
    return true;
}

std::string ProxyManager::GetAgentConfPath() { return dataStore->GetPathStore().GetAgentConfPath(); }

std::string ProxyManager::GetLocalPort() {
    Guard guard(transitionLock);
    return localPort;
}

std::string ValidLocalPort(const std::string& text) {
    if (text.empty() || text.size() > 5) return std::string();
    uint32_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::string();
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    return number >= 1 && number <= 65535 ? std::to_string(number) : std::string();
}

void ProxyManager::EnterState(ProxyState next) {
    state = next;
    Post(WM_PROXY_STATE_CHANGED, 0, 0);
}

void ProxyManager::SetCheckTimer(bool on) {
    if (CheckUserState* check = checkUserState) check->SetCheckTimer(on);
}

bool ProxyManager::SwitchOursOn() {
    if (oursOn) return true;
    if (!sysProxy.Enable(localPort)) return false;
    oursOn = true;
    return true;
}

void ProxyManager::SwitchOursOff() {
    // Also when we do not know ours to be on: a crash of an earlier run may have left it.
    sysProxy.Disable();
    oursOn = false;
}

void ProxyManager::SendServerLocked() {
    // The line carries the mode: the agent takes it with the server.
    endpoint.SendServerConfig(*inForce, pacMode != 0);
    lastSentPacMode = pacMode;
}

void ProxyManager::Connect(SServer server) {
    Guard guard(transitionLock);
    if (CheckUserState* check = checkUserState) {
        check->SetCheckInterval();
        check->SetCheckTimer(true);
    }
    // Until the agent serves this server, nothing may point at it.
    if (oursOn) SwitchOursOff();
    if (state != Connecting) EnterState(Connecting);
    const std::string own = ValidLocalPort(server.GetLocalPort());
    localPort = own.empty() ? Configure::GetInstance()->GetVpnConfig()->GetLocalPort() : own;
    server.SetLocalPort(localPort);
    inForce = server;
    SendServerLocked();
    if (agentUnavailable) Post(WM_CONNECTION_FAILED, FailureAgentUnavailable, 0);
}

void ProxyManager::SendPacModeLocked(uint8_t mode) {
    if (mode == lastSentPacMode) return;
    lastSentPacMode = mode;
    endpoint.SendPacMode(mode != 0);
}

void ProxyManager::SendPacMode(uint8_t mode) {
    Guard guard(transitionLock);
    SendPacModeLocked(mode);
}

void ProxyManager::BeginConnectionCheck() {
    Guard guard(transitionLock);
    if (state != Connecting) return;
    if (!SwitchOursOn()) {
        Post(WM_CONNECTION_FAILED, FailureUserProxyNotKept, 0);
        return;
    }
    EnterState(Checking);
    // Everything through the proxy while the probe runs.
    SendPacModeLocked(PacModeGlobal);
    if (tasks != nullptr && tasks->StartSsCheck()) ++unansweredChecks;
}

void ProxyManager::SetConnectedState() {
    Guard guard(transitionLock);
    if (state != Connecting && state != Checking) return;
    if (!SwitchOursOn()) {
        Post(WM_CONNECTION_FAILED, FailureUserProxyNotKept, 0);
        return;
    }
    EnterState(Connected);
}

bool ProxyManager::TakeVerdict() {
    const bool latest = unansweredChecks <= 1;
    if (unansweredChecks > 0) --unansweredChecks;
    return latest;
}

void ProxyManager::OnCheckPassed() {
    Guard guard(transitionLock);
    if (!TakeVerdict() || state != Checking) return;
    SendPacModeLocked(pacMode);
    SetConnectedState();
}

void ProxyManager::OnCheckFailed() {
    Guard guard(transitionLock);
    if (!TakeVerdict() || state != Checking) return;
    SetCheckTimer(false);
    SendPacModeLocked(pacMode);
    SwitchOursOff();
    EnterState(CheckFailed);
}

void ProxyManager::Reset() {
    Guard guard(transitionLock);
    if (state == Idle) return;
    SetCheckTimer(false);
    SwitchOursOff();
    inForce.reset();
    EnterState(Idle);
}

void ProxyManager::Stop() {
    Guard guard(transitionLock);
    SetCheckTimer(false);
    SwitchOursOff();
    if (state != Idle || inForce) {
        if (endpoint.SendStop()) ++unansweredStops;
    }
    inForce.reset();
    if (state != Idle) EnterState(Idle);
}

void ProxyManager::EndAgent() {
    if (agentEnded.exchange(true)) return;
    pipeServer.Stop();
}

void ProxyManager::SetPacMode(uint8_t mode) {
    Guard guard(transitionLock);
    if (mode == pacMode) return;
    pacMode = mode;
    lastSentPacMode = mode;
    if (state != Idle) endpoint.SendPacMode(mode != 0);
}

void ProxyManager::OnAgentConnected() {
    Guard guard(transitionLock);
    // A new agent: it owes us nothing, and it serves nothing until told.
    unansweredStops = 0;
    agentUnavailable = false;
    if (inForce) SendServerLocked();
}

void ProxyManager::OnAgentLost() {
    Guard guard(transitionLock);
    unansweredStops = 0;
    if (state != Checking && state != Connected) return;
    // Nobody serves our port now: ours off until the agent started again serves the
    // server that is still in force.
    SwitchOursOff();
    EnterState(Connecting);
}

void ProxyManager::OnAgentUnavailable() {
    Guard guard(transitionLock);
    const bool first = !agentUnavailable;
    agentUnavailable = true;
    if (first && state == Connecting) Post(WM_CONNECTION_FAILED, FailureAgentUnavailable, 0);
}

void ProxyManager::OnAgentStatus(const std::string& status) {
    Guard guard(transitionLock);
    if (status == "stopping") {
        if (unansweredStops > 0) {
            --unansweredStops;  // the answer to a stop of ours: that connection ended then
            return;
        }
        Reset();
        return;
    }
    if (status != "running") return;
    // A "running" before the answer to our last stop answers a server sent before it.
    if (unansweredStops > 0 || !inForce) return;
    if (inForce->GetCheckConn() == "1") BeginConnectionCheck();
    else SetConnectedState();
}
void ProxyManager::OnAgentTraffic(int64_t sent, int64_t received) {
    if (IAgentReportListener* listener = reportListener) listener->OnTraffic(sent, received);
}

void ProxyManager::OnAgentUrlRecord(std::unique_ptr<XUrlRecord> record) {
    if (IAgentReportListener* listener = reportListener) listener->ReportUrlRecord(std::move(record));
}
