#include "client/task_runners.h"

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

void PostTo(int index, XTask* task) {
    TaskRunner* runner = TaskRunnerManager::runners[index];
    if (runner == nullptr) {
        delete task;
        return;
    }
    runner->PostTask(task);
}

}  // namespace

void CreateTaskRunners() {
    ResetEvent(StoppingEvent());
    for (int i = 0; i < TaskRunnerManager::kRunnerCount; ++i)
        TaskRunnerManager::runners[i] = new TaskRunner(kRunnerNames[i]);
}

void DestroyTaskRunners() {
    SetEvent(StoppingEvent());
    for (int i = 0; i < TaskRunnerManager::kRunnerCount; ++i) {
        TaskRunner* runner = TaskRunnerManager::runners[i];
        TaskRunnerManager::runners[i] = nullptr;
        try {
            delete runner;
        } catch (...) {
        }
    }
}

bool PauseWhileRunning(unsigned long milliseconds) {
    return WaitForSingleObject(StoppingEvent(), milliseconds) == WAIT_TIMEOUT;
}

void PostTaskToVpnRunner(XTask* task) { PostTo(TaskRunnerManager::kVpnRunner, task); }
void PostTaskToWebRunner(XTask* task) { PostTo(TaskRunnerManager::kWebRunner, task); }
void PostTaskToCacheRunner(XTask* task) { PostTo(TaskRunnerManager::kCacheRunner, task); }

void PostTaskToPool(XTask* task) {
    for (int i = TaskRunnerManager::kFirstPoolRunner; i <= TaskRunnerManager::kLastPoolRunner; ++i) {
        TaskRunner* runner = TaskRunnerManager::runners[i];
        if (runner != nullptr && !runner->IsBusy()) {
            runner->PostTask(task);
            return;
        }
    }
    // Read without a lock, like the busy flags: a race only sends two tasks to one runner.
    const int index = TaskRunnerManager::poolCursor.load();
    TaskRunnerManager::poolCursor.store(
        index >= TaskRunnerManager::kLastPoolRunner ? TaskRunnerManager::kFirstPoolRunner : index + 1);
    PostTo(index, task);
}
