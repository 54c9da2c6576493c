#include "ui/kit/work_area.h"

namespace kit {

namespace {

LONG FitSpan(LONG at, LONG length, LONG low, LONG high) {
    if (at + length > high) at = high - length;
    return at < low ? low : at;
}

}  // namespace

POINT FitIntoArea(POINT wanted, SIZE size, const RECT& area) {
    return {FitSpan(wanted.x, size.cx, area.left, area.right), FitSpan(wanted.y, size.cy, area.top, area.bottom)};
}

RECT WorkAreaNear(const RECT& place) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &info)) return info.rcWork;
    RECT work{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return work;
    return place;  // no screen to fit into: the window stays where it was asked
}

POINT FitIntoWorkArea(POINT wanted, SIZE size) {
    const RECT place{wanted.x, wanted.y, wanted.x + size.cx, wanted.y + size.cy};
    return FitIntoArea(wanted, size, WorkAreaNear(place));
}

}  // namespace kit
