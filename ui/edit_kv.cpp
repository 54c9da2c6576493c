/*
 * Filters typed characters and Ctrl+V for a numeric edit ahead of dispatch, leaving other messages
 * to the base class.
 */
#include "ui/edit_kv.h"

bool CEditKv::IsFull() { return GetWindowTextLengthW(hwnd) >= maxLength; }

bool CEditKv::HasSelection() {
    DWORD start = 0, end = 0;
    SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return end > start;
}

BOOL CEditKv::PreTranslateMessage(MSG* msg) {
    // Characters up to 0x20 go past the filter, so Backspace (0x08) still edits the text.
    if (msg->message == WM_CHAR && msg->wParam > 0x20) {
        bool digit = msg->wParam >= L'0' && msg->wParam <= L'9';
        if (digit && !IsFull()) {
            placeholderShown = false;
        } else if (!HasSelection()) {
            msg->wParam = 0;  // typed as nothing
        }
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == 'V' && GetKeyState(VK_CONTROL) != 0) {
        msg->wParam = 0;
        return FALSE;
    }
    return kit::Control::PreTranslateMessage(msg);
}
