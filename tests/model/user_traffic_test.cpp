// The traffic counting: single precision first, the multiple, and counters that stay
// within 64 bits. Built twice: also with float arithmetic on the x87 unit, as the
// shipping 32-bit build does it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "model/user_traffic.h"

namespace {

constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();

TEST(UserTrafficTest, AddUsageScalesThroughSinglePrecision)
{
    struct Case {
        int64_t available;
        float multiple;
        int64_t sent;
        int64_t received;
        bool counted;
        int64_t usedSent;
        int64_t usedReceived;
    } cases[] = {
        {0, 1.0f, 100, 100, false, 0, 0},
        {-5, 1.0f, 100, 100, false, 0, 0},
        {1, 0.5f, 3, 5, true, 1, 2},                        // truncated toward zero
        {1, -2.0f, 3, 5, true, 3, 5},                       // a negative multiple counts 1 to 1
        {1, 1.0f, (1 << 24) + 1, (1 << 24) + 3, true, 1 << 24, (1 << 24) + 4},
        {1, 3.0f, (1 << 24) + 1, 0, true, 3 << 24, 0},      // the product is single precision too
        {1, 2.0f, 1000, 0, true, 2000, 0},
        {1, 1.0f, -5, 0, true, -5, 0},
        // Beyond 64 bits a count stays at the edge.
        {1, 1.0f, kMost, kLeast, true, kMost, kLeast},
        {1, 100.0f, kMost / 4, -(kMost / 4), true, kMost, kLeast},
        {1, std::numeric_limits<float>::infinity(), 7, 0, true, 7, 0},  // counts 1 to 1
    };
    for (const Case& c : cases) {
        UserTraffic traffic;
        traffic.SetAvailable(c.available);
        EXPECT_EQ(traffic.AddUsage(c.sent, c.received, c.multiple), c.counted) << c.sent;
        EXPECT_EQ(traffic.GetUsedSent(), c.usedSent) << c.sent;
        EXPECT_EQ(traffic.GetUsedReceived(), c.usedReceived) << c.received;
        EXPECT_EQ(traffic.GetAvailable(), c.available);  // counting does not spend it
    }
}

TEST(UserTrafficTest, CountersAddUpAndStopAtTheEdge)
{
    UserTraffic traffic;
    traffic.SetAvailable(10);
    traffic.AddUsage(4, 6, 1.0f);
    traffic.AddUsage(4, 6, 1.0f);
    EXPECT_EQ(traffic.GetUsedSent(), 8);
    EXPECT_EQ(traffic.GetUsedReceived(), 12);
    traffic.ResetUsage();
    EXPECT_EQ(traffic.GetUsedSent(), 0);
    EXPECT_EQ(traffic.GetUsedReceived(), 0);

    // Near the edge another report holds the counter there instead of turning it round.
    const int64_t large = int64_t{1} << 62;
    for (int i = 0; i < 3; ++i) traffic.AddUsage(large, -large, 1.0f);
    EXPECT_EQ(traffic.GetUsedSent(), kMost);
    EXPECT_EQ(traffic.GetUsedReceived(), kLeast + 0);
    traffic.AddUsage(-1, 1, 1.0f);
    EXPECT_EQ(traffic.GetUsedSent(), kMost - 1);
    EXPECT_EQ(traffic.GetUsedReceived(), kLeast + 1);
}

}  // namespace
