#pragma once
#include <cstdint>

// The connection and account panels split their height into three rows by the y of a
// press: 1 above 50, 2 from 50 to 100, 3 below. A click is a press and a release in the
// same row; one row of each panel is a link.
inline int ClickZone(int y) { return y < 50 ? 1 : (y <= 100 ? 2 : 3); }

// A press: remembers its row. True when it lands on the link row of a shown panel, where
// it neither drags the window nor reaches the default handling.
inline bool PressOnLinkRow(int y, int linkZone, bool shown, int32_t& clickZone) {
    clickZone = ClickZone(y);
    return clickZone == linkZone && shown;
}

// A release: true when it completes a click on the link row of a shown panel. Any click
// completed on the panel is taken (-1), so a second release makes none.
inline bool ReleaseCompletesLink(int y, int linkZone, bool shown, int32_t& clickZone) {
    const int zone = ClickZone(y);
    if (!shown || zone != clickZone) return false;
    clickZone = -1;
    return zone == linkZone;
}
