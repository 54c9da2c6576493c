#include "foundation/task_runner.h"

#include <mutex>

namespace {
constexpr DWORD kPollMilliseconds = 10;
}  // namespace

BaseTaskRunner::~BaseTaskRunner() {
    for (XTask* task : queue) delete task;
}

void BaseTaskRunner::PostTask(XTask* task) {
    std::lock_guard<Lock> guard(queueLock);
    queue.push_back(task);
}

XTask* BaseTaskRunner::PopTask() {
    std::lock_guard<Lock> guard(queueLock);
    if (queue.empty()) return nullptr;
    XTask* task = queue.front();
    queue.pop_front();
    return task;
}

TaskRunner::TaskRunner(const std::string& name) : Thread(name) {
    BaseTaskRunner::Start();
    Thread::Start();
}

TaskRunner::~TaskRunner() {
    Stop();
    Join();
}

void TaskRunner::Run() {
    for (;;) {
        int32_t current = state;
        if (current == 0) {
            Sleep(kPollMilliseconds);
            return;
        }
        if (current == 1) {
            XTask* task = PopTask();
            if (task == nullptr) {
                busy = false;
                try {
                    OnIdle();
                } catch (...) {
                }
            } else {
                busy = true;
                ExecuteAndDelete(task);
            }
        }
        Sleep(kPollMilliseconds);
    }
}

// An exception escaping a task must not end the worker, or every task posted to it later
// would wait forever. It is caught here; when it left before AfterRun was reached the
// task has not reported yet, so OnRunException lets it report a failure (web tasks:
// code 28, "網絡錯誤") to the handler waiting on it. The task is deleted either way.
void TaskRunner::ExecuteAndDelete(XTask* task) {
    try {
        task->Execute();
    } catch (...) {
        if (!task->ReachedAfterRun()) {
            try {
                task->OnRunException();
            } catch (...) {
            }
        }
        busy = false;
    }
    delete task;
}
