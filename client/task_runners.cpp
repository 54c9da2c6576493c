#include "client/task_runners.h"

#include <mutex>

#include "foundation/task_runner.h"

TaskRunner* TaskRunnerManager::runners[TaskRunnerManager::kRunnerCount] = {};
std::atomic<int32_t> TaskRunnerManager::poolCursor{TaskRunnerManager::kFirstPoolRunner};

namespace {

const char* const kRunnerNames[TaskRunnerManager::kRunnerCount] = {
    "VPN Task Thread",  "Web Task Thread",  "Down Task Thread", "Cache Task Thread",
    "Master Task Thread", "Log Task Thread", "ASS1 Task Thread", "ASS2 Task Thread",
    "ASS3 Task Thread", "ASS4 Task Thread", "ASS5 Task Thread", "ASS6 Task Thread",
    "ASS7 Task Thread", "ASS8 Task Thread",
};

// Set while the runners are being destroyed.
HANDLE StoppingEvent() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Guards the table: a post reads its entry and hands the task over while no entry can be
// taken out; the destruction takes each runner out under it and deletes it outside it (a
// runner's last task may still post).
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

// Caller holds TableLock.
void PostLocked(int index, XTask* task) {
    TaskRunner* runner = TaskRunnerManager::runners[index];
    if (runner == nullptr) {
        delete task;
        return;
    }
    runner->PostTask(task);
}

void PostTo(int index, XTask* task) {
    std::lock_guard<std::mutex> guard(TableLock());
    PostLocked(index, task);
}

}  // namespace

void CreateTaskRunners() {
    ResetEvent(StoppingEvent());
    for (int i = 0; i < TaskRunnerManager::kRunnerCount; ++i) {
        auto* runner = new TaskRunner(kRunnerNames[i]);
        std::lock_guard<std::mutex> guard(TableLock());
        TaskRunnerManager::runners[i] = runner;
    }
}

void DestroyTaskRunners() {
    SetEvent(StoppingEvent());
    for (int i = 0; i < TaskRunnerManager::kRunnerCount; ++i) {
        TaskRunner* runner;
        {
            std::lock_guard<std::mutex> guard(TableLock());
            runner = TaskRunnerManager::runners[i];
            TaskRunnerManager::runners[i] = nullptr;
        }
        try {
            delete runner;
        } catch (...) {
        }
    }
}

bool PauseWhileRunning(unsigned long milliseconds) {
    return WaitForSingleObject(StoppingEvent(), milliseconds) == WAIT_TIMEOUT;
}

bool FinishVpnRunner(unsigned long milliseconds) {
    TaskRunner* runner;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        runner = TaskRunnerManager::runners[TaskRunnerManager::kVpnRunner];
    }
    // Only this thread deletes runners: it stays while we wait.
    return runner == nullptr || runner->Finish(milliseconds);
}

void GiveUpRunnersButVpn() {
    std::lock_guard<std::mutex> guard(TableLock());
    for (int i = 0; i < TaskRunnerManager::kRunnerCount; ++i) {
        TaskRunner* runner = TaskRunnerManager::runners[i];
        if (i != TaskRunnerManager::kVpnRunner && runner != nullptr) runner->GiveUp();
    }
}

void PostTaskToVpnRunner(XTask* task) { PostTo(TaskRunnerManager::kVpnRunner, task); }
void PostTaskToWebRunner(XTask* task) { PostTo(TaskRunnerManager::kWebRunner, task); }
void PostTaskToCacheRunner(XTask* task) { PostTo(TaskRunnerManager::kCacheRunner, task); }

// The pick and the post happen under the table lock, and a post makes its runner busy at
// once: tasks posted together, from one thread or several, start on as many runners.
void PostTaskToPool(XTask* task) {
    std::lock_guard<std::mutex> guard(TableLock());
    for (int i = TaskRunnerManager::kFirstPoolRunner; i <= TaskRunnerManager::kLastPoolRunner; ++i) {
        TaskRunner* runner = TaskRunnerManager::runners[i];
        if (runner != nullptr && !runner->IsBusy()) {
            runner->PostTask(task);
            return;
        }
    }
    const int index = TaskRunnerManager::poolCursor.load();
    TaskRunnerManager::poolCursor.store(
        index >= TaskRunnerManager::kLastPoolRunner ? TaskRunnerManager::kFirstPoolRunner : index + 1);
    PostLocked(index, task);
}
