#include "client/ss_check_task.h"

#include <string>

#include "foundation/http_agent.h"
#include "foundation/job_threads.h"
#include "model/configure.h"

std::atomic<int> ProbeState::alive{0};

ProbeState::ProbeState() : event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) { ++alive; }

ProbeState::~ProbeState() { --alive; }

namespace {

// On the probe's thread. An exception ends it quietly: the check then runs out of time.
void Probe(ProbeState& state, const std::string& url) {
    try {
        HttpAgent agent;
        std::string page;
        state.result = agent.DownloadToString(url, page, &state.abandoned) ? 1 : 0;
        SetEvent(state.event.Get());
    } catch (...) {
    }
}

}  // namespace

SsCheckTask::SsCheckTask(JobThreads& probes) : probes(probes), probe(std::make_shared<ProbeState>()) {}

bool SsCheckTask::Run() {
    if (!probe->event) return false;
    probe->result = 0;
    ResetEvent(probe->event.Get());

    // The probe holds the state as long as the task does: it may end after the task.
    const std::string url = Configure::GetInstance()->GetVpnConfig()->GetProbeUrl();
    if (!probes.Start([state = probe, url] { Probe(*state, url); })) return false;
    if (WaitForSingleObject(probe->event.Get(), waitMs) != WAIT_OBJECT_0) {
        OutputDebugStringA("WAIT_TIMEOUT");
        probe->abandoned = true;
        return false;
    }
    return probe->result != 0;
}
