#pragma once
#include <string>

// The lines a short text takes in the notice and tip windows: one per 42 bytes of the
// ANSI text, at least one, and one more per "\r\n" after the first byte.
int CountTextLines(const std::string& ansiText);
// 18 pixels a line and 56 for the margins.
inline int TextWindowHeight(int lines) { return lines * 18 + 56; }
