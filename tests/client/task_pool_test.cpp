// The worker pool's dispatch, and how tasks report when they cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/account_tasks.h"
#include "client/task_runners.h"
#include "client/vpn_down_task.h"
#include "foundation/task_runner.h"
#include "tests/client/capturing_handler.h"
#include "tests/client/holding_task.h"
#include "tests/client/pool_runners_held.h"

namespace {

constexpr int kPoolSize = TaskRunnerManager::kLastPoolRunner - TaskRunnerManager::kFirstPoolRunner + 1;

DWORD RunnerThread(int index) { return TaskRunnerManager::runners[index]->id(); }

using Holders = std::vector<std::atomic<DWORD>*>;

// Until every holder has started (each records its thread as it starts), or 5 s.
bool AllStarted(const Holders& holders) {
    for (int w = 0; w < 1000; ++w) {
        bool all = true;
        for (const std::atomic<DWORD>* holder : holders) all = all && *holder != 0;
        if (all) return true;
        Sleep(5);
    }
    return false;
}

bool PoolIdle() {
    for (int w = 0; w < 1000; ++w) {
        bool idle = true;
        for (int i = TaskRunnerManager::kFirstPoolRunner; i <= TaskRunnerManager::kLastPoolRunner; ++i)
            idle = idle && !TaskRunnerManager::runners[i]->IsBusy();
        if (idle) return true;
        Sleep(5);
    }
    return false;
}

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        CreateTaskRunners();
    }
    void TearDown() override {
        SetEvent(release);
        DestroyTaskRunners();
        CloseHandle(release);
    }

    // Places for holding tasks to record their thread in. They live as long as the test,
    // so tasks still held when an assertion has ended it write to them safely until the
    // runners are joined.
    Holders NewHolders(int count) {
        Holders holders;
        for (int i = 0; i < count; ++i) holders.push_back(&slots.emplace_back(0));
        return holders;
    }

    HANDLE release = nullptr;
    std::deque<std::atomic<DWORD>> slots;
};

TEST_F(PoolTest, FirstIdleRunnerInIndexOrderThenTheCursorRotates) {
    TaskRunnerManager::poolCursor = TaskRunnerManager::kFirstPoolRunner;
    // Posted in one burst: runner 6 first although all are idle, then 7, and so on, each
    // counted busy as soon as it has a task, before its thread has woken for it.
    const Holders holders = NewHolders(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) PostTaskToPool(new HoldingTask(release, holders[i]));
    ASSERT_TRUE(AllStarted(holders));
    for (int i = 0; i < kPoolSize; ++i)
        EXPECT_EQ(holders[i]->load(), RunnerThread(TaskRunnerManager::kFirstPoolRunner + i)) << i;
    EXPECT_EQ(TaskRunnerManager::poolCursor.load(), TaskRunnerManager::kFirstPoolRunner);

    // All eight busy: nine tasks go to 6, 7, ..., 13 and 6 again.
    const Holders queued = NewHolders(9);
    for (int i = 0; i < 9; ++i) PostTaskToPool(new HoldingTask(release, queued[i]));
    EXPECT_EQ(TaskRunnerManager::poolCursor.load(), TaskRunnerManager::kFirstPoolRunner + 1);
    SetEvent(release);
    ASSERT_TRUE(AllStarted(queued));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(queued[i]->load(), RunnerThread(TaskRunnerManager::kFirstPoolRunner + i % kPoolSize)) << i;
}

// Tasks posted together, by one thread or several at once, all run at the same time on as
// many runners, however late each runner takes its task: held, the runners take none
// until the whole burst is posted, as workers slow to wake would; free, they take each
// at once, many rounds over, so that a race would show. With all eight taken, the next
// task waits at the cursor's runner.
TEST_F(PoolTest, TasksPostedTogetherStartTogether) {
    struct Burst {
        int posters;
        int each;
        bool runnersHeld;
    } const bursts[] = {
        {1, 2, true}, {1, kPoolSize, true}, {4, 2, true}, {1, 2, false}, {1, kPoolSize, false}, {4, 2, false},
    };
    for (int round = 0; round < 20; ++round) {
        for (const Burst& burst : bursts) {
            const int count = burst.posters * burst.each;
            ResetEvent(release);
            if (burst.runnersHeld) HoldPoolRunners(true);
            const Holders holders = NewHolders(count);
            std::vector<std::thread> posters;
            for (int p = 0; p < burst.posters; ++p) {
                posters.emplace_back([&, p] {
                    for (int i = 0; i < burst.each; ++i)
                        PostTaskToPool(new HoldingTask(release, holders[p * burst.each + i]));
                });
            }
            for (std::thread& poster : posters) poster.join();
            if (burst.runnersHeld) HoldPoolRunners(false);
            const std::string where = "round " + std::to_string(round) + ", " + std::to_string(count) +
                                      (burst.runnersHeld ? " tasks, runners held" : " tasks");
            ASSERT_TRUE(AllStarted(holders)) << where << ": some wait behind another";
            std::vector<DWORD> threads;
            for (const std::atomic<DWORD>* holder : holders) threads.push_back(*holder);
            std::sort(threads.begin(), threads.end());
            EXPECT_EQ(std::unique(threads.begin(), threads.end()), threads.end()) << where;

            if (count == kPoolSize) {
                const int cursor = TaskRunnerManager::poolCursor.load();
                const Holders ninth = NewHolders(1);
                PostTaskToPool(new HoldingTask(release, ninth[0]));
                EXPECT_EQ(TaskRunnerManager::poolCursor.load(),
                          cursor == TaskRunnerManager::kLastPoolRunner ? TaskRunnerManager::kFirstPoolRunner
                                                                        : cursor + 1);
                SetEvent(release);
                ASSERT_TRUE(AllStarted(ninth)) << where;
                EXPECT_EQ(ninth[0]->load(), RunnerThread(cursor)) << where;
            }
            SetEvent(release);
            ASSERT_TRUE(PoolIdle()) << where;
        }
    }
}

// Stands for a task whose work throws before it could report.
class ThrowingTask : public webTask {
public:
    std::string BuildUrl() override { throw std::runtime_error("broken"); }
};

TEST_F(PoolTest, ATaskThatThrowsIsReportedFailedAndItsWorkerLivesOn) {
    CapturingHandler handler;
    auto* throwing = new ThrowingTask();
    throwing->SetListener(&handler);
    throwing->ResetCompletionEvent();
    PostTaskToWebRunner(throwing);
    ASSERT_TRUE(handler.WaitReported());
    EXPECT_EQ(handler.slot, "failed");
    EXPECT_EQ(handler.response, "網絡錯誤");
    EXPECT_EQ(handler.code, 28);
    EXPECT_TRUE(handler.eventWasSignalled);

    // The same worker still runs what comes next.
    handler.Rearm();
    auto* next = new AccountLoginTask("u", "", "1.15");
    next->SetListener(&handler);
    PostTaskToWebRunner(next);
    ASSERT_TRUE(handler.WaitReported());
    EXPECT_EQ(handler.slot, "failed");
}

TEST(WebTaskTest, IncompleteRequestFailsWithoutBeingSent) {
    CapturingHandler handler;
    AccountLoginTask task("u", "", "1.15");
    task.SetListener(&handler);
    task.ResetCompletionEvent();
    EXPECT_FALSE(task.Execute());
    EXPECT_EQ(handler.slot, "failed");
    EXPECT_EQ(handler.response, "網絡錯誤");
    EXPECT_EQ(handler.code, 28);
    EXPECT_TRUE(handler.eventWasSignalled);
    EXPECT_EQ(task.url, "");
}

TEST(WebTaskTest, TaskWithoutListenerIsRunAndDropped) {
    AccountLoginTask task("u", "", "1.15");
    task.Execute();
    EXPECT_EQ(task.response, "網絡錯誤");
}

TEST(DownloadTaskTest, ExistingFinalFileSucceedsWithoutATransfer) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string tempPath = std::string(temp) + "vexa-download-test.tmp";
    DeleteFileA(tempPath.c_str());

    CapturingHandler handler;
    DownloadFileTask task;
    task.url = "http://127.0.0.1:1/never.png";
    task.finalPath = self;
    task.tempPath = tempPath;
    task.SetListener(&handler);
    task.Execute();
    EXPECT_EQ(handler.slot, "empty");
    EXPECT_EQ(GetFileAttributesA(tempPath.c_str()), INVALID_FILE_ATTRIBUTES);

    handler.Rearm();
    DownloadFileTask noUrl;
    noUrl.tempPath = tempPath;
    noUrl.SetListener(&handler);
    noUrl.Execute();
    EXPECT_EQ(handler.slot, "failed");
}

// Counts the tasks alive; each one is deleted exactly once, run or not.
class CountedTask : public XTask {
public:
    explicit CountedTask(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
    ~CountedTask() override { --*alive_; }
    bool Run() override { return true; }

private:
    std::atomic<int>* alive_;
};

// Requests keep being posted from other threads while the workers are taken down: every
// post finds a runner that is whole or none at all, and no task is lost.
TEST(RunnerTable, PostingWhileTheRunnersAreDestroyed) {
    std::atomic<int> alive{0};
    for (int round = 0; round < 10; ++round) {
        CreateTaskRunners();
        std::atomic<bool> posting{true};
        std::vector<std::thread> posters;
        for (int p = 0; p < 3; ++p) {
            posters.emplace_back([&, p] {
                while (posting) {
                    if (p == 0) PostTaskToPool(new CountedTask(&alive));
                    else if (p == 1) PostTaskToWebRunner(new CountedTask(&alive));
                    else PostTaskToVpnRunner(new CountedTask(&alive));
                }
            });
        }
        Sleep(30);
        DestroyTaskRunners();
        Sleep(30);  // posts after the end meet an empty table
        posting = false;
        for (std::thread& poster : posters) poster.join();
        ASSERT_EQ(alive.load(), 0) << "round " << round;
    }
}

}  // namespace
