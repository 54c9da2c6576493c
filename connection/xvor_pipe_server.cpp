#include "connection/xvor_pipe_server.h"

#include "connection/agent_link_events.h"
#include "connection/agent_process.h"
#include "connection/restart_delay.h"
#include "foundation/link_log.h"
#include "model/path_store.h"

std::function<std::string()> XVorPipeServer::makeToken = &NewAgentToken;

XVorPipeServer::XVorPipeServer(const PathStore& paths)
    : Thread("XVor pipe recv"), XVorPipeServerAgent(paths), stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

XVorPipeServer::~XVorPipeServer() { Stop(); }

void XVorPipeServer::Start() {
    if (started.exchange(true)) return;
    running = true;
    if (!Thread::Start()) running = false;
}

void XVorPipeServer::Stop() {
    running = false;
    SetEvent(stopEvent.Get());
    port = kFirstPort;
    // Wakes the thread from a blocking receive.
    CloseSockets();
    if (started) Join();
    KillAgentProcesses();
}

bool XVorPipeServer::PauseUnlessStopped(DWORD milliseconds) {
    return WaitForSingleObject(stopEvent.Get(), milliseconds) != WAIT_TIMEOUT;
}

void XVorPipeServer::KillAgentProcesses() {
    UniqueKernelHandle ours;
    {
        std::lock_guard<std::mutex> guard(agentLock);
        ours = std::move(agentProcess);
    }
    TerminateAndWait(ours.Get());
    KillStaleAgents(paths.GetAgentLaunchPath());
}

bool XVorPipeServer::RestartAgent() {
    KillAgentProcesses();
    return running && LaunchAgent(paths.GetAgentLaunchPath(), paths.GetBaseDir());
}

bool XVorPipeServer::LaunchAgent(const std::string& programPath, const std::string& folder) {
    WriteAgentLocalPort(paths.GetAgentConfPath(), port);
    const std::string token = makeToken();
    if (token.empty()) {
        // No agent could ever prove itself: none is started.
        WriteLinkLog(paths.GetBaseDir(), "agent token failed errorcode:%d", static_cast<int>(GetLastError()));
        return false;
    }
    ExpectToken(token);
    UniqueKernelHandle process = StartAgentProcess(programPath, folder, token);
    if (!process) {
        WriteLinkLog(paths.GetBaseDir(), "agent start failed errorcode:%d", static_cast<int>(GetLastError()));
        return false;
    }
    WriteLinkLog(paths.GetBaseDir(), "agent started pid:%lu", GetProcessId(process.Get()));
    std::lock_guard<std::mutex> guard(agentLock);
    agentProcess = std::move(process);
    return true;
}

void XVorPipeServer::Run() {
    RestartDelay delay;
    bool launch = true;
    DWORD linkStart = 0;
    while (running) {
        if (!HasListener()) {
            if (!CreateListener(stopEvent.Get())) {
                // Nothing to wait on: keep the retries from spinning.
                if (PauseUnlessStopped(100)) break;
                continue;
            }
            launch = true;
        }
        if (launch) {
            launch = false;
            if (!RestartAgent()) {
                if (!running) break;
                if (events != nullptr) events->OnAgentUnavailable();
                if (PauseUnlessStopped(delay.After(0))) break;
                launch = true;
                continue;
            }
        }
        if (!HasClient()) {
            HANDLE process;
            {
                std::lock_guard<std::mutex> guard(agentLock);
                process = agentProcess.Get();
            }
            // The handle stays open while we wait: only this thread replaces it.
            const AcceptOutcome outcome = AcceptClient(kAcceptTimeoutMs, stopEvent.Get(), process);
            if (outcome != AcceptOutcome::Accepted) {
                // The start failed: the agent ended, never connected, or the listener broke.
                if (!running || PauseUnlessStopped(delay.After(0))) break;
                launch = true;
                continue;
            }
            linkStart = GetTickCount();
        }
        if (ReceiveFrame()) continue;
        CloseClient();
        if (events != nullptr) events->OnAgentLost();
        if (PauseUnlessStopped(delay.After(GetTickCount() - linkStart))) break;
        launch = true;
    }
    CloseSockets();
}
