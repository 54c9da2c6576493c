/*
 * Estimates lines from the byte count and line breaks, without measuring any glyphs.
 */
#include "ui/text_lines.h"

int CountTextLines(const std::string& ansiText) {
    const size_t bytes = ansiText.size();
    if (bytes == 0) return 1;
    // Rounds up: 42 bytes give 1 line, 43 give 2.
    int lines = static_cast<int>((bytes + 41) / 42);
    for (size_t at = ansiText.find("\r\n", 1); at != std::string::npos; at = ansiText.find("\r\n", at + 1))
        ++lines;
    return lines;
}
