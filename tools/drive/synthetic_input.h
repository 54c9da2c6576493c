#pragma once
#include <windows.h>

#include <string>

// Input as the keyboard and the mouse give it: the system routes it to the window under
// the pointer or to the focused control, as for a person.

// Moves the pointer to `screen` and presses and releases the left button there.
bool ClickAt(POINT screen);

// Presses and releases one virtual key.
bool PressKey(WORD virtualKey);
// Holds `modifier` (VK_MENU for Alt) while pressing and releasing `virtualKey`.
bool PressChord(WORD modifier, WORD virtualKey);

// Types the characters of `text` on the keyboard (characters the layout has keys for).
bool TypeText(const std::wstring& text);
