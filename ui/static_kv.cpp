/*
 * Reacts to the mouse on a static control by swapping pictures and posting a message, then passes
 * most messages on to default handling.
 */
#include "ui/static_kv.h"

HCURSOR CStaticKv::HandCursor = nullptr;

CStaticKv::CStaticKv() {
    // One system cursor is loaded once and shared by all instances.
    if (!HandCursor) HandCursor = LoadCursorW(nullptr, IDC_HAND);
}

void CStaticKv::SetImage(HBITMAP image) {
    if (hwnd) SendMessageW(hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
}

LRESULT CStaticKv::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        if (clickMessage > WM_USER) PostMessageW(GetParent(hwnd), clickMessage, 0, 0);
        break;
    case WM_MOUSEMOVE:
        if (hoverEnabled) {
            // Leave tracking ends after one notice, so it is armed again on each move; without it
            // the hover picture would stay.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 1};
            TrackMouseEvent(&track);
            if (hoverImage) SetImage(hoverImage);
        }
        break;
    case WM_MOUSELEAVE:
        if (hoverEnabled && normalImage) SetImage(normalImage);
        break;
    case WM_SETCURSOR:
        if (handCursor) SetCursor(HandCursor);
        // TRUE ends cursor handling, so the default cursor can't replace the hand.
        return TRUE;
    default:
        break;
    }
    return Default(message, wParam, lParam);
}
