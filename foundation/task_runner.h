#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "foundation/lock.h"
#include "foundation/thread.h"
#include "foundation/xtask.h"

// The queue and run state of a worker. The runner owns every task from the moment it
// is posted; tasks still queued when the runner is destroyed are deleted unrun.
class BaseTaskRunner {
public:
    BaseTaskRunner() = default;
    virtual ~BaseTaskRunner();
    BaseTaskRunner(const BaseTaskRunner&) = delete;
    BaseTaskRunner& operator=(const BaseTaskRunner&) = delete;

    // Called when a poll finds the queue empty.
    virtual void OnIdle() {}

    // Appends at the back and returns at once; the worker finds it at its next poll.
    void PostTask(XTask* task);
    // The front task, or null when the queue is empty.
    XTask* PopTask();

    void Start() { state = 1; }
    void Stop() { state = 0; }
    // True from taking a task until a later poll finds the queue empty.
    bool IsBusy() const { return busy; }

    // 0 stopped, 1 running; any other value keeps the loop polling without taking tasks.
    std::atomic<int32_t> state{0};
    std::atomic<bool> busy{false};

protected:
    std::deque<XTask*> queue;
    Lock queueLock{2000};
};

// One named worker thread draining its queue every 10 ms, one task at a time.
class TaskRunner : public BaseTaskRunner, public Thread {
public:
    // Starts the thread; returns once it runs.
    explicit TaskRunner(const std::string& name);
    // Stops, waiting for the task in progress.
    ~TaskRunner() override;

    void OnIdle() override {}

protected:
    void Run() override;

private:
    void ExecuteAndDelete(XTask* task);
};
