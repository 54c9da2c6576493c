#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "client/web_task.h"
#include "foundation/unique_handle.h"

class JobThreads;

// What the connectivity probe's thread shares with its task. Both hold it, and the last
// of them to let go frees it, so a probe that answers after the task gave up writes into
// state that still exists.
struct ProbeState {
    ProbeState();
    ~ProbeState();
    ProbeState(const ProbeState&) = delete;
    ProbeState& operator=(const ProbeState&) = delete;

    std::atomic<int32_t> result{0};      // non-zero: the page was fetched
    std::atomic<bool> abandoned{false};  // the check stopped waiting: stop reading
    UniqueKernelHandle event;            // auto-reset, set when the probe ends

    // Probe states alive in the process.
    static std::atomic<int> alive;
};

// The connectivity check: fetches a page through the system proxy (just switched to the
// local agent) on a thread of `probes`, and waits for it at most 3500 ms. Success reports
// OnTaskEmpty, failure OnTaskFailed. A probe the check gave up on keeps its thread until
// its transfer ends; `probes` outlives the task, and its owner's end waits for it.
class SsCheckTask : public webTask {
public:
    explicit SsCheckTask(JobThreads& probes);
    bool Run() override;

    DWORD waitMs = 3500;

private:
    JobThreads& probes;
    const std::shared_ptr<ProbeState> probe;
};
