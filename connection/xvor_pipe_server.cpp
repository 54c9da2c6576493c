#include "connection/xvor_pipe_server.h"

#include "connection/agent_listeners.h"
#include "connection/agent_process.h"
#include "model/path_store.h"

XVorPipeServer::XVorPipeServer(const PathStore& paths) : Thread("XVor pipe recv"), XVorPipeServerAgent(paths) {}

XVorPipeServer::~XVorPipeServer() { Stop(); }

void XVorPipeServer::SetListeners(IAgentStateListener* state, IAgentReportListener* reports) {
    stateListener = state;
    reportListener = reports;
}

void XVorPipeServer::Start() {
    if (started.exchange(true)) return;
    running = true;
    if (!Thread::Start()) running = false;
}

void XVorPipeServer::Stop() {
    running = false;
    port = kFirstPort;
    // Wakes the thread from a blocking accept or receive.
    CloseSockets();
    KillAgentProcesses();
    if (started) {
        Join();
        // An agent the thread started just before it saw the stop.
        KillAgentProcesses();
    }
}

void XVorPipeServer::RestartAgent() {
    KillAgentProcesses();
    if (running) LaunchAgent(paths.GetAgentLaunchPath(), paths.GetBaseDir());
}

bool XVorPipeServer::LaunchAgent(const std::string& programPath, const std::string& folder) {
    WriteAgentLocalPort(paths.GetAgentConfPath(), port);
    StartHiddenProcess(programPath, folder);
    return true;
}

void XVorPipeServer::KillAgentProcesses() { ::KillAgentProcesses(); }

bool XVorPipeServer::EnableDebugPrivilege() { return ::EnableDebugPrivilege(); }

void XVorPipeServer::Run() {
    while (running) {
        if (!HasListener()) {
            if (!CreateListener()) {
                // Nothing to wait on: keep the retries from spinning.
                Sleep(100);
                continue;
            }
            if (!running) break;
            RestartAgent();
        }
        if (!HasClient()) {
            if (!AcceptClient()) continue;
            SServer remembered;
            if (GetConfigInForce(remembered)) SendServerConfig(remembered, true);
        }
        if (ReceiveFrame()) continue;
        CloseClient();
        RestartAgent();
    }
    CloseSockets();
}

void XVorPipeServer::OnStatus(const std::string& status) {
    IAgentStateListener* listener = stateListener;
    if (listener == nullptr) return;
    if (status == "running") {
        if (GetRememberedServer().GetCheckConn() == "1") listener->BeginConnectionCheck();
        else listener->SetConnectedState();
    } else if (status == "stopping") {
        listener->Reset();
    }
}

void XVorPipeServer::OnTraffic(int64_t sent, int64_t received) {
    if (IAgentReportListener* listener = reportListener) listener->OnTraffic(sent, received);
}

void XVorPipeServer::OnUrlRecord(std::unique_ptr<XUrlRecord> record) {
    if (IAgentReportListener* listener = reportListener) listener->ReportUrlRecord(std::move(record));
}
