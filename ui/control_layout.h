#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>

// Placing and filling the controls of a dialog template, in pixels of the client area.

// A negative width keeps the control's size (a picture keeps the size of its picture).
void PlaceControl(HWND dialog, int id, int x, int y, int w = -1, int h = -1);
void SetControlFont(HWND dialog, int id, HFONT font);
// Text in the ANSI code page, shown as UTF-16.
void SetControlText(HWND dialog, int id, const std::string& ansiText);
void SetControlPicture(HWND dialog, int id, HBITMAP picture);

// One text control of a dialog's layout: its text (null keeps the template's), font and place.
struct TextPlace {
    int id;
    const wchar_t* text;
    HFONT font;
    int x, y, w, h;
};
void PlaceTexts(HWND dialog, std::initializer_list<TextPlace> texts);
void ShowControl(HWND dialog, int id, bool show);
std::wstring ControlText(HWND control);
