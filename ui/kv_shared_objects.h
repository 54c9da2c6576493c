#pragma once
#include <windows.h>
#include "ui/kit/gdi.h"

// Drawing objects shared by every window, made once by the first dialog of the process
// and deleted when it exits. Only the user-interface thread touches them.
extern kit::Font FontYaHei180, FontYaHei160, FontYaHei140, FontYaHei130, FontYaHei120,
    FontYaHei110, FontYaHei105, FontYaHei100, FontYaHei90, FontYaHei80;
extern kit::Font FontSimSun90, FontSimSun80;
extern kit::Brush BrushWhite, BrushBlue, BrushRed, BrushBorder;
extern kit::Bitmap BitmapMinimize, BitmapMinimizeHover, BitmapClose, BitmapCloseHover, BitmapBack;

// The one place every window opens at: the last move of a window that tracks it.
struct SavedWindowPosition {
    int x = 0;
    int y = 0;
};
extern SavedWindowPosition SavedWindowPos;
// The login window, which ends the program when it receives the quit message.
extern HWND MainWindowHandle;

// Creates the shared objects the first time; later calls do nothing.
void CreateKvSharedObjects(int dpi);
bool KvSharedObjectsCreated();
// A font size in tenths of a point, scaled so that the character height stays that of
// 96 DPI on a display of `dpi`.
int KvScaledFontSize(int tableSize, int dpi);
