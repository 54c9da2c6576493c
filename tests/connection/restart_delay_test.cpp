// The pause before the agent is started again.
#include <gtest/gtest.h>

#include "connection/restart_delay.h"

namespace {

TEST(RestartDelay, DoublesWhileLinksStayShortAndStartsOverAfterASteadyOne) {
    RestartDelay delay;
    const struct {
        DWORD lasted;
        DWORD pause;
    } steps[] = {
        {0, 1000},      {0, 2000},     {3000, 4000},  {0, 8000},  {9999, 16000}, {0, 30000},
        {0, 30000},     // at most 30 s
        {30000, 30000},  // a link of half a minute neither doubles nor starts over
        {60000, 1000},   // one of a minute does
        {0, 1000},      {0, 2000},
    };
    for (const auto& step : steps) EXPECT_EQ(delay.After(step.lasted), step.pause) << step.lasted;
}

}  // namespace
