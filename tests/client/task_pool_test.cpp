// The worker pool's dispatch, and how tasks report when they cannot run.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "client/account_tasks.h"
#include "client/task_runners.h"
#include "client/vpn_down_task.h"
#include "foundation/task_runner.h"
#include "tests/client/capturing_handler.h"
#include "tests/client/holding_task.h"

namespace {

bool WaitBusy(int index) {
    for (int i = 0; i < 500; ++i) {
        if (TaskRunnerManager::runners[index]->IsBusy()) return true;
        Sleep(5);
    }
    return false;
}

DWORD RunnerThread(int index) { return TaskRunnerManager::runners[index]->id(); }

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
    HANDLE release = nullptr;
};

TEST_F(PoolTest, FirstIdleRunnerInIndexOrderThenTheCursorRotates) {
    TaskRunnerManager::poolCursor = TaskRunnerManager::kFirstPoolRunner;
    std::vector<std::atomic<DWORD>> holders(8);
    for (int i = 0; i < 8; ++i) {
        PostTaskToPool(new HoldingTask(release, &holders[i]));
        const int expected = TaskRunnerManager::kFirstPoolRunner + i;
        ASSERT_TRUE(WaitBusy(expected)) << expected;
        for (int w = 0; w < 200 && holders[i] == 0; ++w) Sleep(5);
        // Runner 6 while idle, even though the later ones are idle too; then 7, and so on.
        EXPECT_EQ(holders[i].load(), RunnerThread(expected)) << i;
    }
    EXPECT_EQ(TaskRunnerManager::poolCursor.load(), TaskRunnerManager::kFirstPoolRunner);

    // All eight busy: nine tasks go to 6, 7, ..., 13 and 6 again.
    std::vector<std::atomic<DWORD>> queued(9);
    for (int i = 0; i < 9; ++i) PostTaskToPool(new HoldingTask(release, &queued[i]));
    EXPECT_EQ(TaskRunnerManager::poolCursor.load(), TaskRunnerManager::kFirstPoolRunner + 1);
    SetEvent(release);
    for (int i = 0; i < 9; ++i) {
        for (int w = 0; w < 400 && queued[i] == 0; ++w) Sleep(5);
        EXPECT_EQ(queued[i].load(), RunnerThread(TaskRunnerManager::kFirstPoolRunner + i % 8)) << i;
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
