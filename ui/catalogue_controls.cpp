/*
 * Creates static controls and puts bitmaps into them for the windows that build their contents in
 * code.
 */
#include "ui/catalogue_controls.h"

HWND MakeStaticControl(HWND parent, UINT id, DWORD style, const wchar_t* text, int x, int y, int w, int h,
                       HFONT font) {
    HWND control = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    // The control does not take over the font, so the font must outlive it.
    if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void PlacePicture(HWND control, HBITMAP picture, int x, int y) {
    if (!control) return;
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    // Comes after the image is set: the static then has the picture's size, and SWP_NOSIZE keeps
    // the zero width and height from undoing it.
    SetWindowPos(control, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}
