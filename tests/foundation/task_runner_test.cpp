#include "foundation/task_runner.h"
#include "foundation/unique_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Milliseconds of a monotonic clock (the standard clocks' header does not build with
// the GBK execution character set).
DWORD Now() { return GetTickCount(); }

// What the tasks of one test did, in order.
struct Journal {
    // Covers events only; the counters are atomic and can be polled without it.
    std::mutex guard;
    std::vector<std::string> events;
    std::atomic<int> running{0};
    // The highest number of tasks seen inside Run at once; 1 means that no two overlapped.
    std::atomic<int> mostRunning{0};
    std::atomic<int> deleted{0};

    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(guard);
        events.push_back(event);
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(guard);
        // A copy made under the lock, so the test can compare it while the worker still adds
        // entries.
        return events;
    }
    // The count rises in the task's destructor, after its last entry, so events read after a
    // successful wait are complete for the deleted tasks. The unsigned subtraction stays right
    // when the tick count wraps.
    bool WaitDeleted(int count, DWORD limitMs = 5000) {
        const DWORD start = Now();
        while (deleted < count && Now() - start < limitMs) Sleep(5);
        return deleted >= count;
    }
};

enum class Throw { Never, InRun, InAfterRun };

class RecordingTask : public XTask {
public:
    RecordingTask(Journal& journal, std::string name, bool result = true,
                  Throw where = Throw::Never, DWORD workMs = 0)
        : journal_(journal), name_(std::move(name)), result_(result), where_(where),
          workMs_(workMs) {}
    ~RecordingTask() override { ++journal_.deleted; }

    bool Run() override {
        const int now = ++journal_.running;
        int most = journal_.mostRunning;
        // Raises the maximum without a lock. A failed exchange reloads most with the current
        // value, and the loop ends once that is at least now.
        while (now > most && !journal_.mostRunning.compare_exchange_weak(most, now)) {}
        journal_.Add(name_ + ".run");
        if (workMs_ != 0) Sleep(workMs_);
        // Lowered before the throw, so a failing task is not counted as still running.
        --journal_.running;
        if (where_ == Throw::InRun) throw std::runtime_error("broken");
        return result_;
    }
    void AfterRun() override {
        // Whether the task counts as done is recorded here because it shows how Run's result
        // reached the report: false gives "not done".
        journal_.Add(name_ + ".after:" + (IsDone() ? "done" : "not done"));
        if (where_ == Throw::InAfterRun) throw std::runtime_error("broken report");
        SignalCompletionEvent();
    }
    // As a web task does: report a failure so the waiter still hears back.
    void OnRunException() override {
        journal_.Add(name_ + ".exception");
        SignalCompletionEvent();
    }

private:
    Journal& journal_;
    std::string name_;
    bool result_;
    Throw where_;
    DWORD workMs_;
};

TEST(TaskRunner, RunsTasksOnceInPostingOrderOneAtATime) {
    Journal journal;
    TaskRunner runner("Order Task Thread");
    for (const char* name : {"a", "b", "c", "d"}) {
        // The 15 ms of work would give a second worker time to overlap, which mostRunning would
        // show.
        runner.PostTask(new RecordingTask(journal, name, true, Throw::Never, 15));
    }
    ASSERT_TRUE(journal.WaitDeleted(4));
    EXPECT_EQ(journal.Events(),
              (std::vector<std::string>{"a.run", "a.after:done", "b.run", "b.after:done", "c.run",
                                        "c.after:done", "d.run", "d.after:done"}));
    EXPECT_EQ(journal.mostRunning, 1);
}

TEST(TaskRunner, AfterRunFollowsFailedRunAndWaiterHearsBack) {
    Journal journal;
    TaskRunner runner("Fail Task Thread");
    auto* task = new RecordingTask(journal, "f", false);
    task->ResetCompletionEvent();
    HANDLE event = nullptr;
    // The runner deletes the task after running it, so the test waits on a handle of its own. It
    // has to be made before posting, while the task is sure to exist.
    DuplicateHandle(GetCurrentProcess(), task->event, GetCurrentProcess(), &event, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    runner.PostTask(task);
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    CloseHandle(event);
    ASSERT_TRUE(journal.WaitDeleted(1));
    EXPECT_EQ(journal.Events(), (std::vector<std::string>{"f.run", "f.after:not done"}));
}

TEST(TaskRunner, TaskMarkedDoneIsDeletedUnrun) {
    Journal journal;
    TaskRunner runner("Done Task Thread");
    auto* task = new RecordingTask(journal, "x");
    // Marked before posting, so the worker cannot start it first. The task behind it shows that
    // the worker carries on.
    task->SetDone();
    runner.PostTask(task);
    runner.PostTask(new RecordingTask(journal, "y"));
    ASSERT_TRUE(journal.WaitDeleted(2));
    EXPECT_EQ(journal.Events(), (std::vector<std::string>{"y.run", "y.after:done"}));
}

TEST(TaskRunner, ThrowingTaskDoesNotStopItsWorker) {
    Journal journal;
    TaskRunner runner("Throw Task Thread");
    auto* thrower = new RecordingTask(journal, "t", true, Throw::InRun);
    thrower->ResetCompletionEvent();
    HANDLE event = nullptr;
    DuplicateHandle(GetCurrentProcess(), thrower->event, GetCurrentProcess(), &event, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    runner.PostTask(thrower);
    runner.PostTask(new RecordingTask(journal, "r", true, Throw::InAfterRun));
    runner.PostTask(new RecordingTask(journal, "n"));
    // The hook answered the waiter although Run never returned.
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    CloseHandle(event);
    ASSERT_TRUE(journal.WaitDeleted(3));
    // The hook runs only for the task that threw before reporting.
    EXPECT_EQ(journal.Events(),
              (std::vector<std::string>{"t.run", "t.exception", "r.run", "r.after:done", "n.run",
                                        "n.after:done"}));
    // The last task can be deleted shortly before the runner stops being busy, so the state is
    // polled instead of read once.
    const DWORD start = Now();
    while (runner.IsBusy() && Now() - start < 2000) Sleep(5);
    EXPECT_FALSE(runner.IsBusy());
}

TEST(TaskRunner, DestructionWaitsForRunningTaskAndFreesQueue) {
    Journal journal;
    auto runner = std::make_unique<TaskRunner>("Stop Task Thread");
    runner->PostTask(new RecordingTask(journal, "long", true, Throw::Never, 300));
    // Waits until the first task has really started; if it were still queued, the reset could free
    // it unrun. Its 300 ms then leave time to post two more behind it.
    const DWORD start = Now();
    while (journal.Events().empty() && Now() - start < 5000) Sleep(1);
    ASSERT_EQ(journal.Events(), std::vector<std::string>{"long.run"});
    runner->PostTask(new RecordingTask(journal, "queued1"));
    runner->PostTask(new RecordingTask(journal, "queued2"));
    runner.reset();
    // The running task finished, the queued ones were freed without running.
    EXPECT_EQ(journal.Events(), (std::vector<std::string>{"long.run", "long.after:done"}));
    EXPECT_EQ(journal.deleted, 3);
}

// Works until asked to give up, or 10 s.
class AbandonableTask : public XTask {
public:
    AbandonableTask(Journal& journal, std::atomic<bool>& asked) : journal_(journal), asked_(asked) {}
    ~AbandonableTask() override { ++journal_.deleted; }
    bool Run() override {
        journal_.Add("work.run");
        WaitForSingleObject(giveUp_.Get(), 10000);
        return false;
    }
    void Abandon() override {
        asked_ = true;
        SetEvent(giveUp_.Get());
    }

private:
    Journal& journal_;
    std::atomic<bool>& asked_;
    UniqueKernelHandle giveUp_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// The program's end: what was posted runs first, in order; out of time, the task under
// way is asked to give up, the rest never run, and the runner goes at once.
TEST(TaskRunner, FinishRunsWhatWasPostedOrGivesUpWithinItsTime) {
    {
        Journal journal;
        TaskRunner runner("Finish Task Thread");
        runner.PostTask(new RecordingTask(journal, "a", true, Throw::Never, 100));
        runner.PostTask(new RecordingTask(journal, "b"));
        EXPECT_TRUE(runner.Finish(3000));
        EXPECT_EQ(journal.Events(), (std::vector<std::string>{"a.run", "a.after:done", "b.run", "b.after:done"}));
    }
    Journal journal;
    std::atomic<bool> asked{false};
    auto runner = std::make_unique<TaskRunner>("Finish Task Thread");
    runner->PostTask(new AbandonableTask(journal, asked));
    runner->PostTask(new RecordingTask(journal, "queued"));
    const DWORD start = Now();
    EXPECT_FALSE(runner->Finish(300));
    EXPECT_GE(Now() - start, 290u);
    runner.reset();
    EXPECT_LT(Now() - start, 2000u);
    EXPECT_TRUE(asked);
    EXPECT_EQ(journal.Events(), std::vector<std::string>{"work.run"});
    EXPECT_EQ(journal.deleted, 2);
}

TEST(TaskRunner, IdleDestructionIsQuick) {
    auto runner = std::make_unique<TaskRunner>("Idle Task Thread");
    // Gives the worker time to start and go idle, so that the limit below measures the stopping of
    // a waiting thread.
    Sleep(50);
    EXPECT_FALSE(runner->IsBusy());
    const DWORD start = Now();
    runner.reset();
    EXPECT_LT(Now() - start, 200u);
}

// Posts from several threads while the worker keeps running dry and going to sleep: no
// post may be left unrun, and each runs once.
TEST(TaskRunner, PostsRacingTheWorkersSleepAreAllRun) {
    Journal journal;
    TaskRunner runner("Race Task Thread");
    constexpr int kThreads = 4;
    constexpr int kEach = 150;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                runner.PostTask(new RecordingTask(journal, std::to_string(t) + "." + std::to_string(i)));
                // The short pauses let the queue run dry again and again, so that posts meet a
                // worker about to sleep.
                if (i % 10 == 0) Sleep(1);
            }
        });
    }
    for (std::thread& poster : posters) poster.join();
    ASSERT_TRUE(journal.WaitDeleted(kThreads * kEach));
    // The 4 threads post 150 tasks each, 600 in all, and each task leaves a run and an after
    // entry: 1200 events.
    EXPECT_EQ(journal.Events().size(), static_cast<size_t>(2 * kThreads * kEach));
    EXPECT_EQ(journal.mostRunning, 1);
}

// A state other than running or stopped takes no tasks; starting again runs them.
TEST(TaskRunner, PausedStateHoldsTasksUntilStartedAgain) {
    Journal journal;
    TaskRunner runner("Pause Task Thread");
    runner.state = 2;
    // Lets the worker notice the new state before a task arrives.
    Sleep(50);
    runner.PostTask(new RecordingTask(journal, "held"));
    Sleep(100);
    EXPECT_TRUE(journal.Events().empty());
    // The qualified name calls the base class's Start itself, whatever TaskRunner declares under
    // that name.
    runner.BaseTaskRunner::Start();
    ASSERT_TRUE(journal.WaitDeleted(1));
    EXPECT_EQ(journal.Events(), (std::vector<std::string>{"held.run", "held.after:done"}));
}

class ThreadIdTask : public XTask {
public:
    explicit ThreadIdTask(std::atomic<DWORD>& id) : id_(id) {}
    bool Run() override {
        // Taken inside Run because that is where the worker's own id can be read.
        id_ = GetCurrentThreadId();
        return true;
    }

private:
    std::atomic<DWORD>& id_;
};

TEST(TaskRunner, ThreadNameCarriesThreadId) {
    std::atomic<DWORD> id{0};
    TaskRunner runner("Web Task Thread");
    runner.PostTask(new ThreadIdTask(id));
    const DWORD start = Now();
    while (id == 0 && Now() - start < 5000) Sleep(1);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(runner.name(), "Web Task Thread/" + std::to_string(id));
}

}  // namespace
