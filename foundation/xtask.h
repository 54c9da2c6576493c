#pragma once
#include <windows.h>

#include <mutex>

// One piece of background work, run once by a worker (TaskRunner), which then deletes it.
// Whoever waits for the outcome resets `event` before posting and waits on it; the task
// signals it when its work ends. Both hold `lock` while resetting or signalling.
class XTask {
public:
    XTask();
    virtual ~XTask();
    XTask(const XTask&) = delete;
    XTask& operator=(const XTask&) = delete;

    virtual bool IsDone() { return done; }
    // BeforeRun, Run, AfterRun once, unless the task is done already; Run's result
    // becomes the done flag.
    virtual bool Execute();
    virtual void Reset() { done = false; }
    virtual void SetDone() { done = true; }

    // The work itself.
    virtual bool Run() = 0;
    virtual void BeforeRun() {}
    // Called whatever Run returned; tasks report their outcome here.
    virtual void AfterRun() {}
    // The worker calls this when Execute threw before AfterRun was reached, so the task
    // can still report a failure to whoever waits on it. Does nothing here.
    virtual void OnRunException() {}
    // Asked from another thread, while the task runs, to end its work as soon as it can
    // (the program is ending). A task whose work cannot be cut short ignores it.
    virtual void Abandon() {}

    bool ReachedAfterRun() const { return reachedAfterRun_; }

    // The event under the lock.
    void ResetCompletionEvent();
    void SignalCompletionEvent();
    // True when signalled within the time (milliseconds); waits without the lock.
    bool WaitCompletionEvent(DWORD milliseconds);

    bool done = false;
    HANDLE event = nullptr;
    std::mutex lock;

private:
    bool reachedAfterRun_ = false;
};
