#pragma once

// The connection and account panels split their height into three rows by the y of a
// press: 1 above 50, 2 from 50 to 100, 3 below. A click is a press and a release in the
// same row.
inline int ClickZone(int y) { return y < 50 ? 1 : (y <= 100 ? 2 : 3); }
