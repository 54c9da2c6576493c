#include <gtest/gtest.h>
#include <climits>
#include <vector>
#include "ui/service_period.h"

namespace {

TEST(ServicePeriod, MissingNonPositiveOrOutOfRangePeriodsFallBack) {
    struct Case {
        LPARAM seconds;
        int32_t expected;
    };
    std::vector<Case> cases = {
        {0, 60},                                   // missing: the answer had none
        {-1, 60},
        {-20, 60},
        {INT_MIN, 60},
        {1, 1},                                    // the fastest a timer may run
        {20, 20},
        {kLongestServicePeriodSeconds, kLongestServicePeriodSeconds},
        {kLongestServicePeriodSeconds + 1, 60},    // a day and more: out of range
        {INT_MAX, 60},                             // would wrap when multiplied by 1000
    };
    // A 64-bit LPARAM (win64) can carry more than 32 bits; the win32 one cannot.
    if constexpr (sizeof(LPARAM) == 8) cases.push_back({static_cast<LPARAM>(4294967296LL + 30), 60});
    for (const Case& c : cases) {
        EXPECT_EQ(ServicePeriodSeconds(c.seconds, 60), c.expected) << c.seconds;
        // Never faster than once a second, and the milliseconds never overflow.
        EXPECT_GE(PeriodMilliseconds(ServicePeriodSeconds(c.seconds, 60)), 1000u);
        EXPECT_LE(PeriodMilliseconds(ServicePeriodSeconds(c.seconds, 60)), 86400000u);
    }
    EXPECT_EQ(ServicePeriodSeconds(0, 10), 10);
}

}  // namespace
