#include "foundation/job_threads.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "foundation/unique_handle.h"

namespace {

bool WaitUntil(const std::function<bool()>& condition, DWORD limitMs = 5000) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > limitMs) return false;
        Sleep(5);
    }
    return true;
}

// Job after job: each is counted out, and what it held let go, as soon as it is done.
TEST(JobThreads, EachJobIsLetGoWhenDone) {
    JobThreads jobs;
    for (int i = 0; i < 50; ++i) {
        auto held = std::make_shared<int>(i);
        const std::weak_ptr<int> watch = held;
        std::atomic<bool> ran{false};
        ASSERT_TRUE(jobs.Start([held = std::move(held), &ran] { ran = *held >= 0; }));
        EXPECT_TRUE(WaitUntil([&] { return jobs.Running() == 0 && watch.expired(); })) << "job " << i;
        EXPECT_TRUE(ran) << "job " << i;
    }
}

// WaitAll, and the owner's end, return only once the running jobs have.
TEST(JobThreads, TheEndWaitsForRunningJobs) {
    UniqueKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> finished{0};
    auto jobs = std::make_unique<JobThreads>();
    for (int i = 0; i < 3; ++i)
        jobs->Start([&] {
            WaitForSingleObject(release.Get(), 10000);
            ++finished;
        });
    EXPECT_EQ(jobs->Running(), 3u);
    std::atomic<bool> waited{false};
    std::thread waiting([&] {
        jobs->WaitAll();
        waited = true;
    });
    Sleep(200);
    EXPECT_FALSE(waited);
    SetEvent(release.Get());
    waiting.join();
    EXPECT_EQ(finished.load(), 3);
    EXPECT_EQ(jobs->Running(), 0u);

    // The end of the owner: the job that still sleeps is waited for.
    jobs->Start([&] {
        Sleep(300);
        ++finished;
    });
    jobs.reset();
    EXPECT_EQ(finished.load(), 4);
}

}  // namespace
