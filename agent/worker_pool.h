#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Threads kept for reuse: starting a thread costs about a millisecond under Wine. A task runs
// on an idle worker, or on a new one when none is idle and the pool is below its size; past
// that it waits its turn. A worker idle for a while ends. The destructor waits for every
// worker to end, so tasks must end on their own.
class WorkerPool {
public:
    explicit WorkerPool(int size) : size(size) {}
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when no thread could be started for it; the task has then not run.
    bool Run(std::function<void()> task);

private:
    void Work();

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable allEnded;
    std::deque<std::function<void()>> tasks;
    const int size;
    int workers = 0;
    int idle = 0;
    bool stopping = false;
};

// Waits for one task started elsewhere.
class Completion {
public:
    void Signal() {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        wake.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> guard(lock);
        wake.wait(guard, [this] { return done; });
    }

private:
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
};
