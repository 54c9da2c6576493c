#pragma once
#include <windows.h>

namespace kit {

// The top-left corner at which a window of `size` lies inside `area`, moved from `wanted`
// as little as needed: left or up where it reaches past the right or bottom edge, right or
// down where it starts before the left or top one. A window larger than the area keeps its
// top-left corner in it, so that its title buttons stay within reach.
POINT FitIntoArea(POINT wanted, SIZE size, const RECT& area);

// The work area (the monitor less the taskbar and the desktop's tool bars) of the monitor
// nearest to `place`.
RECT WorkAreaNear(const RECT& place);

// FitIntoArea on the work area of the monitor nearest to the wanted place: a window that
// fits stays where it is wanted, and a place on a monitor that is gone comes back onto the
// nearest one.
POINT FitIntoWorkArea(POINT wanted, SIZE size);

}  // namespace kit
