#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "client/web_task.h"
#include "foundation/unique_handle.h"

// What the connectivity probe's thread shares with its task. Both hold it, and the last
// of them to let go frees it, so a probe that answers after the task gave up writes into
// state that still exists.
struct ProbeState {
    ProbeState();
    ~ProbeState();
    ProbeState(const ProbeState&) = delete;
    ProbeState& operator=(const ProbeState&) = delete;

    std::string url;
    std::atomic<int32_t> result{0};     // non-zero: the page was fetched
    std::atomic<bool> abandoned{false};  // the check stopped waiting: stop reading
    UniqueKernelHandle event;           // auto-reset, set when the probe ends

    // Probe states alive in the process.
    static std::atomic<int> alive;
};

// The connectivity check: fetches a page through the system proxy (just switched to the
// local agent) on a thread of its own, and waits for it at most 3500 ms. Success reports
// OnTaskEmpty, failure OnTaskFailed.
class SsCheckTask : public webTask {
public:
    SsCheckTask();
    bool Run() override;

    std::shared_ptr<ProbeState> probe;
    DWORD waitMs = 3500;
};
