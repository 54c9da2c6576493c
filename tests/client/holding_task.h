#pragma once
// A task that keeps the worker running it busy, as a slow task ahead in its queue would.
#include <windows.h>

#include <atomic>

#include "foundation/unique_handle.h"
#include "foundation/xtask.h"

// Records the thread it ran on, then holds its worker until `release` is set (10 s at
// most, so a test that stops early still lets its workers be joined).
class HoldingTask : public XTask {
public:
    HoldingTask(HANDLE release, std::atomic<DWORD>* ranOn) : release_(release), ranOn_(ranOn) {}
    bool Run() override {
        *ranOn_ = GetCurrentThreadId();
        WaitForSingleObject(release_, 10000);
        return true;
    }

private:
    HANDLE release_;
    std::atomic<DWORD>* ranOn_;
};

// The release of holding tasks, set when it goes: a test that stops early does not leave
// its workers held.
class HoldRelease {
public:
    HoldRelease() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~HoldRelease() { Release(); }
    HoldRelease(const HoldRelease&) = delete;
    HoldRelease& operator=(const HoldRelease&) = delete;

    HANDLE Get() const { return event.Get(); }
    void Release() { SetEvent(event.Get()); }

private:
    UniqueKernelHandle event;
};
