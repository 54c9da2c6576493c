/*
 * Shows the current notice in a window whose height follows its text. The timer only requests the
 * notice through tasks; RefreshNotice reads what the store holds, then either hides the window or
 * sizes, fills and shows it. A dismissal is written to the store, so later refreshes respect it.
 */
#include "ui/dlg_notice.h"
#include <cstdio>
#include "client/vpn_task_manager.h"
#include "foundation/ansi_text.h"
#include "model/data_store.h"
#include "ui/kv_shared_objects.h"
#include "ui/text_lines.h"

namespace {

constexpr int kTextLeft = 30;
constexpr int kTextTop = 32;
constexpr int kTextWidth = 260;

}  // namespace

CDlgNotice::CDlgNotice(IDataStore* store, IVpnTaskManager* tasks)
    : CKvDialogEx(kTemplateId), store(store), tasks(tasks) {
    width = 320;
    height = 110;
    hasBackButton = false;
}

BOOL CDlgNotice::OnInitDialog() {
    CKvDialogEx::OnInitDialog();
    LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    // A tool window without WS_EX_APPWINDOW gets no taskbar button and is left out of Alt+Tab.
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, (exStyle & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
    return TRUE;
}

void CDlgNotice::InitControls() {
    // The control is created once, even if this runs again; setting the same timer again merely
    // restarts it.
    if (!noticeText.GetSafeHwnd()) {
        RECT at{kTextLeft, kTextTop, kTextLeft + kTextWidth, kTextTop + 66};
        noticeText.Create(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, at, hwnd, kTextId);
    }
    SendMessageW(noticeText.GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei90.Get()), TRUE);
    SetTimer(hwnd, kNoticeTimer, kNoticePeriodMs, nullptr);
}

// Puts the bottom edge at the saved y: with y = 300 and height 110 the top is 190, so longer
// notices grow upwards.
int CDlgNotice::GetSavedTop() { return SavedWindowPos.y - height; }

void CDlgNotice::ShowDialog() {
    // Layout and region depend on height, so FitHeightToText must run before this.
    Relayout();
    ApplyRoundRegion();
    RefreshData();
    ShowWindow(hwnd, SW_SHOW);
    SetActiveWindow(hwnd);
}

void CDlgNotice::OnCloseButton() {
    // The store's notice itself is marked: a copy would forget it at the next refresh.
    store->SetNoticeDismissed(true);
    HideDialog();
}

void CDlgNotice::OnCtlColorHook(HDC dc, HWND control, UINT) {
    if (GetDlgCtrlID(control) != static_cast<int>(kTextId)) return;
    SetTextColor(dc, RGB(0x64, 0x64, 0x64));
    SetBkColor(dc, RGB(0xFF, 0xFF, 0xFF));
}

int CDlgNotice::CountLines(const std::string& ansiText) { return CountTextLines(ansiText); }

bool CDlgNotice::IsNoticeActive(const Notice& notice, time_t now) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // All six fields are required: "2030-01-31" yields three and counts as expired.
    if (std::sscanf(notice.GetEndDateTime().c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour,
                    &minute, &second) != 6)
        return false;
    // mktime would carry hour 25 into the next day rather than fail, so ranges are checked first.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    tm end{};
    // tm counts years from 1900 and months from 0: January 2030 becomes 130 and 0.
    end.tm_year = year - 1900;
    end.tm_mon = month - 1;
    end.tm_mday = day;
    end.tm_hour = hour;
    end.tm_min = minute;
    end.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies.
    end.tm_isdst = -1;
    time_t endTime = mktime(&end);
    if (endTime == static_cast<time_t>(-1)) return false;
    return now < endTime;
}

void CDlgNotice::RefreshNotice() {
    Notice notice = store->GetNotice();
    if (notice.IsDismissed() || notice.GetPopup() == 0 || !IsNoticeActive(notice, time(nullptr))) {
        HideDialog();
        return;
    }
    // The added space is part of the text that is measured, so the line count matches what is
    // displayed.
    std::string text = " " + notice.GetContent();
    FitHeightToText(text);
    SetNoticeText(text);
    ShowDialog();
}

void CDlgNotice::FitHeightToText(const std::string& ansiText) {
    const int lines = CountLines(ansiText);
    RECT client{};
    GetClientRect(hwnd, &client);
    // Centres the text: a client width of 320 gives (320 - 260) / 2 = 30. Three lines take 54
    // pixels.
    const int left = (client.right - kTextWidth) / 2;
    SetWindowPos(noticeText.GetSafeHwnd(), nullptr, left, kTextTop, kTextWidth, lines * 18,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    height = TextWindowHeight(lines);
}

void CDlgNotice::SetNoticeText(const std::string& ansiText) {
    SetWindowTextW(noticeText.GetSafeHwnd(), AnsiToWide(ansiText).c_str());
}

bool CDlgNotice::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_TIMER && wParam == kNoticeTimer) tasks->GetNotice();
    return CKvDialogEx::OnMessage(message, wParam, lParam, result);
}
