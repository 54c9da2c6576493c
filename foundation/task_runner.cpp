#include "foundation/task_runner.h"

#include <mutex>

namespace {
// How often a worker in a state other than running or stopped looks again.
constexpr DWORD kOtherStatePollMs = 10;

// Posted behind the tasks Finish waits for: when it runs, they all have.
class FinishMark : public XTask {
public:
    explicit FinishMark(HANDLE finished) : finished(finished) {}
    bool Run() override { return SetEvent(finished) != FALSE; }

private:
    HANDLE finished;
};
}  // namespace

BaseTaskRunner::~BaseTaskRunner() {
    for (XTask* task : queue) delete task;
}

void BaseTaskRunner::PostTask(XTask* task) {
    // Counted before the worker can see it, so the count never drops below the truth.
    ++unfinished;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        queue.push_back(task);
    }
    SetEvent(wake.Get());
}

void BaseTaskRunner::Start() {
    state = 1;
    SetEvent(wake.Get());
}

void BaseTaskRunner::Stop() {
    state = 0;
    SetEvent(wake.Get());
}

void BaseTaskRunner::WaitForWork(DWORD milliseconds) {
    if (wake) WaitForSingleObject(wake.Get(), milliseconds);
    else Sleep(kOtherStatePollMs);  // no event to wait on: look again shortly
}

XTask* BaseTaskRunner::PopTask() {
    std::lock_guard<std::mutex> guard(queueLock);
    if (givenUp || queue.empty()) return nullptr;
    current = queue.front();
    queue.pop_front();
    return current;
}

void BaseTaskRunner::EndCurrent() {
    std::lock_guard<std::mutex> guard(queueLock);
    current = nullptr;
}

bool BaseTaskRunner::Finish(DWORD milliseconds) {
    ResetEvent(finished.Get());
    PostTask(new FinishMark(finished.Get()));
    if (WaitForSingleObject(finished.Get(), milliseconds) == WAIT_OBJECT_0) return true;
    GiveUp();
    return false;
}

void BaseTaskRunner::GiveUp() {
    {
        // Under the lock the worker takes and lets go of tasks by: the task asked is
        // still alive, and none starts after it.
        std::lock_guard<std::mutex> guard(queueLock);
        givenUp = true;
        if (current != nullptr) current->Abandon();
    }
    Stop();
}

TaskRunner::TaskRunner(const std::string& name) : Thread(name) {
    BaseTaskRunner::Start();
    Thread::Start();
}

TaskRunner::~TaskRunner() {
    Stop();
    Join();
}

// The worker's thread: each task once, in posting order, one at a time; asleep while
// there is nothing to do.
void TaskRunner::Run() {
    for (;;) {
        const int32_t current = state;
        if (current == 0) return;
        if (current != 1) {
            WaitForWork(kOtherStatePollMs);
            continue;
        }
        XTask* task = PopTask();
        if (task != nullptr) {
            ExecuteAndDelete(task);
            --unfinished;
            continue;
        }
        try {
            OnIdle();
        } catch (...) {
        }
        WaitForWork(INFINITE);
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
    }
    EndCurrent();
    delete task;
}
