#include "connection/xvor_pipe_server.h"

#include "connection/agent_link_events.h"
#include "connection/agent_process.h"
#include "connection/restart_delay.h"
#include "foundation/link_log.h"
#include "model/path_store.h"

std::function<std::string()> XVorPipeServer::makeToken = &NewAgentToken;

XVorPipeServer::XVorPipeServer(XVorPipeServerAgent& link, const PathStore& store, IAgentLinkEvents& sink)
    : Thread("XVor pipe recv"),
      endpoint(link),
      paths(store),
      events(sink),
      stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

XVorPipeServer::~XVorPipeServer() { Stop(); }

void XVorPipeServer::Start() {
    if (started.exchange(true)) return;
    running = true;
    if (!Thread::Start()) running = false;
}

void XVorPipeServer::Stop() {
    if (stopped.exchange(true)) return;
    running = false;
    SetEvent(stopEvent.Get());
    // Wakes the thread from a blocking accept or receive.
    endpoint.CloseSockets();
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
    WriteAgentLocalPort(paths.GetAgentConfPath(), endpoint.GetPort());
    const std::string token = makeToken();
    if (token.empty()) {
        // No agent could ever prove itself: none is started.
        WriteLinkLog(paths.GetBaseDir(), "agent token failed errorcode:%d", static_cast<int>(GetLastError()));
        return false;
    }
    endpoint.ExpectToken(token);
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
        if (!endpoint.HasListener()) {
            if (!endpoint.CreateListener(stopEvent.Get())) {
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
                events.OnAgentUnavailable();
                if (PauseUnlessStopped(delay.After(0))) break;
                launch = true;
                continue;
            }
        }
        if (!endpoint.HasClient()) {
            HANDLE process;
            {
                std::lock_guard<std::mutex> guard(agentLock);
                process = agentProcess.Get();
            }
            // The handle stays open while we wait: only this thread replaces it.
            const auto outcome = endpoint.AcceptClient(kAcceptTimeoutMs, stopEvent.Get(), process);
            if (outcome != XVorPipeServerAgent::AcceptOutcome::Accepted) {
                // The start failed: the agent ended, never connected, or the listener broke.
                if (!running || PauseUnlessStopped(delay.After(0))) break;
                launch = true;
                continue;
            }
            linkStart = GetTickCount();
        }
        if (endpoint.ReceiveFrame()) continue;
        endpoint.CloseClient();
        events.OnAgentLost();
        if (PauseUnlessStopped(delay.After(GetTickCount() - linkStart))) break;
        launch = true;
    }
    endpoint.CloseSockets();
}
