/*
 * Shows a short text in a translucent, rounded window in the middle of the screen and hides it
 * after kShownMs. A caller sets the text, fits the height to it and then calls ShowDialog, since
 * SetTipText leaves the height alone. ShowDialog lays out, centres and starts the timer that
 * OnMessage answers by hiding the window.
 */
#include "ui/dlg_tip.h"
#include "foundation/ansi_text.h"
#include "ui/kit/gdi.h"
#include "ui/kv_shared_objects.h"
#include "ui/text_lines.h"

namespace {

// Out of 255, so the tip is about 70 percent opaque.
constexpr BYTE kTipAlpha = 178;
constexpr int kMargin = 15;

}  // namespace

CDlgTips::CDlgTips() : CKvDialogEx(kTemplateId) {
    width = 200;
    height = 130;
    hasBackButton = false;
    fallbackStyle = WS_POPUP;
}

BOOL CDlgTips::OnInitDialog() {
    CKvDialogEx::OnInitDialog();
    if (closeButton && closeButton->GetSafeHwnd()) ShowWindow(closeButton->GetSafeHwnd(), SW_HIDE);
    SetBackgroundColor(RGB(0x4B, 0x4B, 0x4B));
    LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    // The layered style must be in place before the alpha can be set. The tool window style, with
    // the app window style removed, keeps the tip off the taskbar.
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, (exStyle & ~WS_EX_APPWINDOW) | WS_EX_LAYERED | WS_EX_TOOLWINDOW);
    SetLayeredWindowAttributes(hwnd, 0, kTipAlpha, LWA_ALPHA);
    return TRUE;
}

int CDlgTips::CountLines(const std::string& ansiText) { return CountTextLines(ansiText); }

// The top that puts the window's bottom edge at the saved y: 600 with a height of 130 gives 470.
int CDlgTips::GetSavedTop() { return SavedWindowPos.y - height; }

void CDlgTips::SetTipText(const std::string& ansiText) {
    text = AnsiToWide(ansiText);
    RefreshData();
}

// Changes only the stored height; the window takes it at the Relayout in ShowDialog.
void CDlgTips::FitHeightToText(const std::string& ansiText) { height = TextWindowHeight(CountLines(ansiText)); }

void CDlgTips::RefreshData() {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

void CDlgTips::ShowDialog() {
    Relayout();
    ApplyRoundRegion();
    RefreshData();
    // Kept hidden while it is made topmost and moved, so it is not seen jumping.
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    // Centred on the work area of the monitor that holds the application's main window.
    HMONITOR monitor = MainWindowHandle ? MonitorFromWindow(MainWindowHandle, MONITOR_DEFAULTTOPRIMARY)
                                        : MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    RECT window{};
    GetWindowRect(hwnd, &window);
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& area = info.rcWork;
        const int w = window.right - window.left, h = window.bottom - window.top;
        SetWindowPos(hwnd, nullptr, area.left + (area.right - area.left - w) / 2,
                     area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(hwnd, SW_SHOW);
    SetActiveWindow(hwnd);
    // Showing the tip again restarts a running countdown.
    SetTimer(hwnd, kHideTimer, kShownMs, nullptr);
}

void CDlgTips::OnCloseButton() { HideDialog(); }

void CDlgTips::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client{};
    GetClientRect(hwnd, &client);
    kit::MemoryDC memory(dc);
    // Drawn off screen and copied in one step, which avoids flicker.
    kit::Bitmap buffer(CreateCompatibleBitmap(dc, client.right, client.bottom));
    if (memory.Get() && buffer) {
        kit::SelectGuard selectBitmap(memory, buffer);
        kit::Brush black(CreateSolidBrush(RGB(0, 0, 0)));
        FillRect(memory, &client, black);
        kit::SelectGuard selectFont(memory, FontYaHei100.Get());
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, RGB(0xFF, 0xFF, 0xFF));
        const UINT format = DT_WORDBREAK | DT_CENTER | DT_EDITCONTROL;
        RECT measure{0, 0, client.right - 2 * kMargin, client.bottom - 2 * kMargin};
        // Measured first, because DT_VCENTER works for single lines only. In a client height of
        // 130, text 40 high starts at 15 + (100 - 40) / 2 = 45; text too tall starts at the
        // margin.
        DrawTextW(memory, text.c_str(), -1, &measure, format | DT_CALCRECT);
        const int measured = measure.bottom - measure.top;
        RECT box{kMargin, kMargin, client.right - kMargin, client.bottom - kMargin};
        if (measured < client.bottom - 2 * kMargin) box.top = kMargin + (client.bottom - 2 * kMargin - measured) / 2;
        DrawTextW(memory, text.c_str(), -1, &box, format);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    }
    EndPaint(hwnd, &paint);
}

bool CDlgTips::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_PAINT) {
        OnPaint();
        result = 0;
        return true;
    }
    if (message == WM_TIMER && wParam == kHideTimer) {
        HideDialog();
        // The timer would repeat otherwise.
        KillTimer(hwnd, kHideTimer);
    }
    return CKvDialogEx::OnMessage(message, wParam, lParam, result);
}
