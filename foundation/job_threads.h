#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

// Threads that each run one job and end. A thread is let go (its handle closed) as soon
// as it starts, so finished threads never pile up; the owner keeps count of those still
// running and waits for them at its end. Start, Running and WaitAll may be called from any
// thread, except WaitAll from one of the jobs.
class JobThreads {
public:
    JobThreads();
    // Waits for the jobs still running.
    ~JobThreads();
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;

    // Runs `job` on a new thread; false when no thread could be made (the job is not run).
    bool Start(std::function<void()> job);
    // Returns once no job runs.
    void WaitAll();
    // Jobs started and not yet returned.
    size_t Running() const;

private:
    // Shared with the threads: a thread's last step (counting itself out) may come after
    // the owner has stopped waiting and gone.
    struct Count {
        std::mutex lock;
        std::condition_variable idle;
        size_t running = 0;
    };
    std::shared_ptr<Count> count;
};
