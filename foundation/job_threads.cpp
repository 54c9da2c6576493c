/*
 * Runs each job on its own thread and joins that thread later. A thread that is done lists its id
 * in `finished` and lowers `running`; Start joins the listed threads, while WaitAll sleeps until
 * the count is zero and joins the rest.
 */
#include "foundation/job_threads.h"

#include <system_error>
#include <utility>

JobThreads::~JobThreads() { WaitAll(); }

bool JobThreads::Start(std::function<void()> job) {
    // Has to come before the guard: it takes the same mutex, which is not recursive.
    JoinFinished();
    std::lock_guard<std::mutex> guard(lock);
    try {
        // The thread's last step takes the lock: it counts itself out after this returns.
        threads.emplace_back([this, job = std::move(job)]() mutable {
            // An exception leaving the job would end the process, so a job must catch its own.
            job();
            // What the job holds goes while its owner still waits.
            job = nullptr;
            std::lock_guard<std::mutex> done(lock);
            finished.push_back(std::this_thread::get_id());
            if (--running == 0) idle.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    // Still under the lock, so even an instant job finds itself counted; otherwise its decrement
    // would wrap 0 around.
    ++running;
    return true;
}

void JobThreads::JoinFinished() {
    std::list<std::thread> done;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const std::thread::id id : finished)
            for (auto it = threads.begin(); it != threads.end(); ++it)
                if (it->get_id() == id) {
                    // Moves the list node out, so the join happens without the lock.
                    done.splice(done.end(), threads, it);
                    break;
                }
        finished.clear();
    }
    // Each has only its return left.
    for (std::thread& thread : done) thread.join();
}

void JobThreads::WaitAll() {
    std::list<std::thread> all;
    {
        std::unique_lock<std::mutex> guard(lock);
        idle.wait(guard, [this] { return running == 0; });
        all.swap(threads);
        finished.clear();
    }
    for (std::thread& thread : all) thread.join();
}

size_t JobThreads::Running() const {
    std::lock_guard<std::mutex> guard(lock);
    return running;
}
