#pragma once
#include <windows.h>

// Small pieces the windows share: made controls and pictures.

// A child static of `parent`, placed, with its font, visible.
HWND MakeStaticControl(HWND parent, UINT id, DWORD style, const wchar_t* text, int x, int y, int w, int h,
                       HFONT font);
// Shows a picture in a bitmap static (the static sizes itself to it) at (x, y).
void PlacePicture(HWND control, HBITMAP picture, int x, int y);
