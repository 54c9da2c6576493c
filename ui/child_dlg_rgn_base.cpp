/*
 * Gives a child panel its place, colour and rounded shape while its dialog is being initialised,
 * then lets the derived class fill it through InitControls. The setters for place, colour, order
 * and first visibility only store values that OnInitDialog reads, so they have to be called before
 * Create.
 */
#include "ui/child_dlg_rgn_base.h"
#include "ui/kit/gdi.h"

CChildDlgRgnBase::CChildDlgRgnBase(UINT templateId, HWND parentWindow)
    : kit::Dialog(templateId), parent(parentWindow) {
    fallbackStyle = WS_CHILD;
}

BOOL CChildDlgRgnBase::OnInitDialog() {
    kit::Dialog::OnInitDialog();
    SetBackgroundColor(backgroundColor);
    SetWindowPos(hwnd, onTop ? HWND_TOP : HWND_BOTTOM, left, top, width, height,
                 visibleAtStart ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    RECT client;
    GetClientRect(hwnd, &client);
    // The two 20s are the full width and height of the corner ellipse, so the corners have a
    // radius of 10 pixels.
    kit::Region region(CreateRoundRectRgn(0, 0, client.right, client.bottom, 20, 20));
    // After a successful SetWindowRgn the system owns the region, so the wrapper must let go of
    // it; on failure the wrapper keeps it.
    if (region && SetWindowRgn(hwnd, region, TRUE)) region.Release();
    InitControls();
    return TRUE;
}

void CChildDlgRgnBase::ShowPanel(bool show) {
    shown = show;
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
}

bool CChildDlgRgnBase::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_LBUTTONDOWN:
        DefWindowProcW(hwnd, message, wParam, lParam);
        // Posted to the owner as a press on its caption, so the owner's own move loop does the
        // dragging.
        if (HWND owner = GetParent(hwnd))
            PostMessageW(owner, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(LOWORD(lParam), HIWORD(lParam)));
        result = 0;
        return true;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        return HandleCtlColor(message, wParam, lParam, result);
    default:
        return kit::Dialog::OnMessage(message, wParam, lParam, result);
    }
}
