#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "foundation/thread.h"
#include "foundation/xtask.h"

// The queue and run state of a worker. The runner owns every task from the moment it
// is posted; tasks still queued when the runner is destroyed are deleted unrun. Posting,
// starting and stopping wake the worker, which otherwise sleeps on `wake`.
class BaseTaskRunner {
public:
    BaseTaskRunner() = default;
    virtual ~BaseTaskRunner();
    BaseTaskRunner(const BaseTaskRunner&) = delete;
    BaseTaskRunner& operator=(const BaseTaskRunner&) = delete;

    // Called when the worker finds the queue empty, before it sleeps.
    virtual void OnIdle() {}

    // Appends at the back, wakes the worker and returns at once.
    void PostTask(XTask* task);
    // The front task, or null when the queue is empty.
    XTask* PopTask();

    void Start();
    void Stop();
    // True while a task posted here has not finished: from the post, through the queue
    // and its run, to its deletion. A dispatcher that picks an idle worker by this test
    // and posts to it before the next pick never gives two tasks to one idle worker,
    // however late the worker wakes.
    bool IsBusy() const { return unfinished != 0; }

    // 0 stopped, 1 running; any other value keeps the worker alive without taking tasks
    // (it then looks again every 10 ms). Changed through Start and Stop, which wake it.
    std::atomic<int32_t> state{0};

protected:
    // Sleeps until a post, a start or a stop (or `milliseconds` pass).
    void WaitForWork(DWORD milliseconds);

    std::deque<XTask*> queue;
    std::mutex queueLock;
    // Tasks posted and not yet deleted by the worker (queued or running).
    std::atomic<int32_t> unfinished{0};

private:
    // Auto-reset: a post made while the worker was busy leaves it set, so no wake is lost.
    UniqueKernelHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

// One named worker thread that runs the tasks of its queue one at a time, in posting
// order, and sleeps while the queue is empty.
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
