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
    // The worker's take: the front task, which is the one under way until it is deleted;
    // null when the queue is empty or the runner was given up on.
    XTask* PopTask();

    // Gives the tasks posted so far up to `milliseconds` to run, in posting order; true
    // when they all ran. Out of time, the task under way is asked to give up
    // (XTask::Abandon) and no further task starts: the runner stops, and the tasks still
    // queued are deleted unrun with it. One caller at a time.
    bool Finish(DWORD milliseconds);
    // From now on no task starts, and the one under way is asked to give up
    // (XTask::Abandon); the runner stops, and the tasks still queued are deleted unrun
    // with it. From any thread.
    void GiveUp();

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
    // Under queueLock: the task the worker took and has not deleted yet, and whether
    // Finish ran out of time.
    XTask* current = nullptr;
    bool givenUp = false;
    // The worker is done with `current` and is about to delete it.
    void EndCurrent();

private:
    // Auto-reset: a post made while the worker was busy leaves it set, so no wake is lost.
    UniqueKernelHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // Set by the mark Finish posts behind the tasks it waits for.
    UniqueKernelHandle finished{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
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
