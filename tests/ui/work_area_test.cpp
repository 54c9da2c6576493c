#include "ui/kit/work_area.h"
#include <gtest/gtest.h>

namespace {

// The main window's size on a 1366 x 768 screen with a 40-pixel taskbar at the bottom, and
// on a monitor left of the primary one (negative coordinates).
TEST(FitIntoArea, MovesAWindowThatDoesNotFitAsLittleAsNeeded) {
    const RECT laptop{0, 0, 1366, 728};
    const RECT leftMonitor{-1024, 0, 0, 768};
    const SIZE main{322, 715};
    struct Case {
        const char* what;
        RECT area;
        POINT wanted;
        POINT fitted;
    } cases[] = {
        {"fits", laptop, {522, 10}, {522, 10}},
        {"touches the bottom edge", laptop, {522, 13}, {522, 13}},
        {"where the centred login window stood", laptop, {522, 159}, {522, 13}},
        {"past the right edge", laptop, {1200, 0}, {1044, 0}},
        {"before the left and top edges", laptop, {-30, -5}, {0, 0}},
        {"on the left monitor, past its right edge", leftMonitor, {-100, 20}, {-322, 20}},
        {"on the left monitor, before its left edge", leftMonitor, {-2000, 20}, {-1024, 20}},
        {"taller than the area: the top stays in it", RECT{0, 0, 1024, 600}, {100, 50}, {100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const POINT got = kit::FitIntoArea(c.wanted, main, c.area);
        EXPECT_EQ(got.x, c.fitted.x);
        EXPECT_EQ(got.y, c.fitted.y);
    }
}

}  // namespace
