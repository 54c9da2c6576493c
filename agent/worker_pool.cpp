#include "agent/worker_pool.h"

#include <system_error>
#include <thread>

namespace {
constexpr auto kIdleLifetime = std::chrono::seconds(30);
}

WorkerPool::~WorkerPool() {
    std::unique_lock<std::mutex> guard(lock);
    stopping = true;
    wake.notify_all();
    allEnded.wait(guard, [this] { return workers == 0; });
}

bool WorkerPool::Run(std::function<void()> task) {
    std::unique_lock<std::mutex> guard(lock);
    tasks.push_back(std::move(task));
    if (idle > static_cast<int>(tasks.size()) - 1 || workers >= size) {
        wake.notify_one();
        return true;
    }
    ++workers;
    try {
        std::thread([this] { Work(); }).detach();
    } catch (const std::system_error&) {
        --workers;
        tasks.pop_back();
        return false;
    }
    return true;
}

void WorkerPool::Work() {
    std::unique_lock<std::mutex> guard(lock);
    while (true) {
        if (!tasks.empty()) {
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            guard.unlock();
            task();
            guard.lock();
            continue;
        }
        if (stopping) break;
        ++idle;
        const bool woken = wake.wait_for(guard, kIdleLifetime, [this] { return stopping || !tasks.empty(); });
        --idle;
        if (!woken) break;
    }
    // The last touch of the pool: its destructor waits for this count under the lock.
    if (--workers == 0) allEnded.notify_all();
}
