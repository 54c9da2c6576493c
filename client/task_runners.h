#pragma once
#include <atomic>
#include <cstdint>

class TaskRunner;
class XTask;

// The fourteen named workers of the process, created by the task manager.
class TaskRunnerManager {
public:
    virtual ~TaskRunnerManager() = default;

    static constexpr int kRunnerCount = 14;
    static constexpr int kVpnRunner = 0;
    static constexpr int kWebRunner = 1;
    static constexpr int kDownRunner = 2;
    static constexpr int kCacheRunner = 3;
    static constexpr int kMasterRunner = 4;
    static constexpr int kLogRunner = 5;
    static constexpr int kFirstPoolRunner = 6;
    static constexpr int kLastPoolRunner = 13;

    static TaskRunner* runners[kRunnerCount];
    // The pool runner that gets a task when all eight are busy.
    static std::atomic<int32_t> poolCursor;
};

void CreateTaskRunners();
// Ends pauses taken with PauseWhileRunning first, then stops and joins every runner.
void DestroyTaskRunners();
// A pause on a worker that the runners' destruction cuts short: false when it was.
bool PauseWhileRunning(unsigned long milliseconds);
// The connection reports posted so far get up to `milliseconds` to be sent, in posting
// order; then the one under way is cut short and the rest are dropped (the VPN worker
// takes nothing more). True when they all went. On the thread that destroys the runners.
bool FinishVpnRunner(unsigned long milliseconds);
// The program is ending: every runner but the VPN one starts nothing more, and the task
// each has under way is asked to give up (a transfer is cut short). The VPN runner goes
// on with the connection reports. Returns at once.
void GiveUpRunnersButVpn();

// Each hands the task to one runner, which owns it from then on. With no runners (none
// created, or destroyed already) the task is deleted unrun.
void PostTaskToVpnRunner(XTask* task);
void PostTaskToWebRunner(XTask* task);
void PostTaskToCacheRunner(XTask* task);
// The first idle pool runner in index order (one that runs no task and has none
// waiting); when all are busy, the one at the cursor, which then moves on.
void PostTaskToPool(XTask* task);
