#include "client/ss_check_task.h"

#include "foundation/http_agent.h"
#include "foundation/unique_handle.h"
#include "model/configure.h"

std::atomic<int> ProbeState::alive{0};

ProbeState::ProbeState() : event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) { ++alive; }

ProbeState::~ProbeState() { --alive; }

namespace {

DWORD WINAPI ProbeThread(void* argument) {
    std::shared_ptr<ProbeState> state = std::move(*static_cast<std::shared_ptr<ProbeState>*>(argument));
    delete static_cast<std::shared_ptr<ProbeState>*>(argument);
    try {
        HttpAgent agent;
        std::string page;
        state->result = agent.DownloadToString(state->url, page, &state->abandoned) ? 1 : 0;
        SetEvent(state->event.Get());
    } catch (...) {
    }
    return 0;
}

}  // namespace

SsCheckTask::SsCheckTask() : probe(std::make_shared<ProbeState>()) {}

bool SsCheckTask::Run() {
    if (!probe->event) return false;
    probe->url = Configure::GetInstance()->GetVpnConfig()->GetProbeUrl();
    probe->result = 0;
    ResetEvent(probe->event.Get());

    auto* shared = new std::shared_ptr<ProbeState>(probe);
    const UniqueKernelHandle thread(CreateThread(nullptr, 0, &ProbeThread, shared, 0, nullptr));
    if (!thread) {
        delete shared;
        return false;
    }
    if (WaitForSingleObject(probe->event.Get(), waitMs) != WAIT_OBJECT_0) {
        OutputDebugStringA("WAIT_TIMEOUT");
        probe->abandoned = true;
        return false;
    }
    return probe->result != 0;
}
