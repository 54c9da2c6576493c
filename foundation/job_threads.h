#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// Threads that each run one job and end. The object owns every thread it starts: one whose
// job has returned is joined at the next Start or WaitAll, so finished threads never pile
// up, and the owner's end waits for the jobs still running and joins their threads.
// Start, Running and WaitAll may be called from any thread, except WaitAll from one of the
// jobs.
class JobThreads {
public:
    JobThreads() = default;
    // Waits for the jobs still running.
    ~JobThreads();
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;

    // Runs `job` on a new thread; false when no thread could be made (the job is not run).
    bool Start(std::function<void()> job);
    // Returns once no job runs, every thread joined.
    void WaitAll();
    // Jobs started and not yet returned.
    size_t Running() const;

private:
    void JoinFinished();

    mutable std::mutex lock;  // guards the four below, shared with the threads
    std::condition_variable idle;
    std::list<std::thread> threads;           // started and not yet joined
    std::vector<std::thread::id> finished;    // of those, the ones whose job has returned
    size_t running = 0;
};
