#include "foundation/job_threads.h"

#include <system_error>
#include <thread>
#include <utility>

JobThreads::JobThreads() : count(std::make_shared<Count>()) {}

JobThreads::~JobThreads() { WaitAll(); }

bool JobThreads::Start(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> guard(count->lock);
        ++count->running;
    }
    try {
        std::thread([shared = count, job = std::move(job)]() mutable {
            job();
            // What the job holds goes while its owner still waits.
            job = nullptr;
            std::lock_guard<std::mutex> guard(shared->lock);
            if (--shared->running == 0) shared->idle.notify_all();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(count->lock);
        if (--count->running == 0) count->idle.notify_all();
        return false;
    }
}

void JobThreads::WaitAll() {
    std::unique_lock<std::mutex> guard(count->lock);
    count->idle.wait(guard, [this] { return count->running == 0; });
}

size_t JobThreads::Running() const {
    std::lock_guard<std::mutex> guard(count->lock);
    return count->running;
}
