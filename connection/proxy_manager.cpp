#include "connection/proxy_manager.h"

#include "client/messages.h"
#include "client/task_manager.h"
#include "connection/agent_files.h"
#include "connection/agent_process.h"
#include "link/link_packs.h"
#include "connection/check_user_state.h"
#include "model/configure.h"
#include "model/data_store.h"
#include "model/path_store.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}  // namespace

ProxyManager::ProxyManager(IDataStore* store, TaskManager* manager)
    : DataUser(store),
      TaskStarter(manager),
      localPort(Configure::GetInstance()->GetVpnConfig()->GetLocalPort()),
      tasks(manager),
      pipeServer(store->GetPathStore()) {
    pipeServer.SetEvents(this);
    sysProxy.Disable();
}

ProxyManager::~ProxyManager() {
    sysProxy.Disable();
    pipeServer.Stop();
}

void ProxyManager::SetReportListener(IAgentReportListener* listener) { reportListener = listener; }

bool ProxyManager::WriteResourceToFile(HMODULE module, HRSRC resource, const std::string& path) {
    return ::WriteResourceToFile(module, resource, path);
}

bool ProxyManager::ExtractAgentFiles() {
    const PathStore& paths = dataStore->GetPathStore();
    // An agent an earlier run left behind keeps its program file from being replaced: it
    // ends first. Once our link runs, the agent running from that file is our own.
    if (!pipeServer.WasStarted()) KillStaleAgents(paths.GetAgentLaunchPath());
    if (!WriteAgentFiles(paths)) return false;
    // The template names the first port; a running link may have bound another one, and
    // the next agent start must find that.
    if (pipeServer.WasStarted()) WriteAgentLocalPort(GetAgentConfPath(), pipeServer.GetPort());
    pipeServer.Start();
    return true;
}

std::string ProxyManager::GetAgentConfPath() { return dataStore->GetPathStore().GetAgentConfPath(); }

std::string ProxyManager::GetLocalPort() {
    Guard guard(transitionLock);
    return localPort;
}

void ProxyManager::EnterState(ProxyState next) {
    state = next;
    Post(WM_PROXY_STATE_CHANGED, 0, 0);
}

void ProxyManager::SetCheckTimer(bool on) {
    if (CheckUserState* check = checkUserState) check->SetCheckTimer(on);
}

void ProxyManager::Connect(SServer server) {
    Guard guard(transitionLock);
    sysProxy.Enable();
    if (CheckUserState* check = checkUserState) {
        check->SetCheckInterval();
        check->SetCheckTimer(true);
    }
    if (state != Connecting) EnterState(Connecting);
    localPort = server.GetLocalPort();
    pipeServer.SendServerConfig(server, pacMode != 0);
}

void ProxyManager::SendPacModeLocked(uint8_t mode) {
    if (mode == lastSentPacMode) return;
    lastSentPacMode = mode;
    pipeServer.Send(link::BuildPacModePack(mode != 0));
}

void ProxyManager::SendPacMode(uint8_t mode) {
    Guard guard(transitionLock);
    SendPacModeLocked(mode);
}

void ProxyManager::BeginConnectionCheck() {
    Guard guard(transitionLock);
    if (state != Connecting) return;
    EnterState(Checking);
    // Everything through the proxy while the probe runs.
    SendPacModeLocked(PacModeGlobal);
    if (tasks != nullptr) tasks->StartSsCheck();
}

void ProxyManager::SetConnectedStateLocked() {
    if (state == Connected) return;
    EnterState(Connected);
}

void ProxyManager::SetConnectedState() {
    Guard guard(transitionLock);
    SetConnectedStateLocked();
}

void ProxyManager::OnCheckPassed() {
    Guard guard(transitionLock);
    if (state != Checking) return;
    SendPacModeLocked(pacMode);
    SetConnectedStateLocked();
}

void ProxyManager::OnCheckFailed() {
    Guard guard(transitionLock);
    if (state != Checking && state != CheckFailed) return;
    SetCheckTimer(false);
    SendPacModeLocked(pacMode);
    sysProxy.Disable();
    EnterState(CheckFailed);
}

void ProxyManager::Reset() {
    Guard guard(transitionLock);
    if (state == Idle) return;
    SetCheckTimer(false);
    EnterState(Idle);
}

void ProxyManager::Stop() {
    Guard guard(transitionLock);
    SetCheckTimer(false);
    sysProxy.Disable();
    if (state != Idle) pipeServer.SendStop();
    else pipeServer.ForgetServerConfig();
}

void ProxyManager::SetPacMode(uint8_t mode) {
    Guard guard(transitionLock);
    if (mode == pacMode) return;
    pacMode = mode;
    lastSentPacMode = mode;
    if (state != Idle) pipeServer.SendPacMode(mode != 0);
}

void ProxyManager::OnAgentConnected() {
    Guard guard(transitionLock);
    pipeServer.ResendServerConfig();
}

void ProxyManager::OnAgentStatus(const std::string& status) {
    Guard guard(transitionLock);
    if (status == "running") {
        SServer server;
        if (!pipeServer.GetConfigInForce(server)) return;
        if (server.GetCheckConn() == "1") BeginConnectionCheck();
        else SetConnectedState();
    } else if (status == "stopping") {
        Reset();
    }
}

void ProxyManager::OnAgentTraffic(int64_t sent, int64_t received) {
    if (IAgentReportListener* listener = reportListener) listener->OnTraffic(sent, received);
}

void ProxyManager::OnAgentUrlRecord(std::unique_ptr<XUrlRecord> record) {
    if (IAgentReportListener* listener = reportListener) listener->ReportUrlRecord(std::move(record));
}
