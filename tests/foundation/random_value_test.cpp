// The random choice among a group's servers: single-precision arithmetic, seeded by the
// second. Built twice: also with float arithmetic on the x87 unit, as the shipping
// 32-bit build does it.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "foundation/random_value.h"

namespace {

TEST(RandomIndexFor, SinglePrecisionArithmetic) {
    struct Case {
        int r, n, index;
    };
    const Case cases[] = {
        {0, 1, 0},     {32767, 1, 0},  {32767, 3, 2},  {32766, 3, 2},   {10922, 3, 0},
        {10923, 3, 1}, {16384, 2, 1},  {16383, 2, 0},
        {17969, 93, 51},  // double arithmetic would give 50
        {3255, 151, 15},  // and 14 here
    };
    for (const Case& c : cases) EXPECT_EQ(c.index, RandomIndexFor(c.r, c.n)) << c.r << " of " << c.n;
}

TEST(RandomValue, StaysInRangeAndRepeatsWithinASecond) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::time_t second = std::time(nullptr);
        RandomValue first;
        std::vector<int> a;
        for (int i = 0; i < 50; ++i) a.push_back(first.Random(3));
        RandomValue second_;
        std::vector<int> b;
        for (int i = 0; i < 50; ++i) b.push_back(second_.Random(3));
        if (std::time(nullptr) != second) continue;  // crossed a second: try again
        EXPECT_EQ(a, b);
        for (int v : a) EXPECT_TRUE(v >= 0 && v <= 2) << v;
        RandomValue one;
        for (int i = 0; i < 100; ++i) EXPECT_EQ(0, one.Random(1));
        return;
    }
    FAIL() << "never stayed within one second";
}

}  // namespace
