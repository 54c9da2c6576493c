/*
 * Lets the user change the account password and shows how the attempt goes. OnClickedOk checks the
 * entries, starts the change through the VPN facade and starts a progress timer; OnChangeResult
 * ends that phase. After a success a second timer leaves the message on screen for a while, and
 * then OnHidePauseOver hides the window and asks for the main window. Status messages go through
 * SetStatus, while their colour is chosen separately in OnCtlColorHook from the last result and
 * the text itself.
 */
#include "ui/dlg_change_password.h"
#include "client/messages.h"
#include "client/task_manager.h"
#include "connection/vpn.h"
#include "foundation/ansi_text.h"
#include "model/data_manager.h"
#include "resources/server_pages_resource_ids.h"
#include "resources/ui_resource_ids.h"
#include "ui/control_layout.h"
#include "ui/kit/png_resource.h"
#include "ui/kv_shared_objects.h"
#include "ui/network_alive.h"
#include "ui/live_facade.h"

namespace {

constexpr int kWindowHeight = 280;
// Both the typing limit of the two edits and the exact length demanded of a new password.
constexpr int kPasswordLength = 6;
constexpr COLORREF kGreen = RGB(0x19, 0xB4, 0x1A);
constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);

// Fixed texts, in the ANSI code page at run time.
const char kNetworkError[] = "網絡錯誤";
const char kSamePasswords[] = "新舊密碼相同";
const char kNeedSixDigits[] = "新密碼須爲6位數字";
const char kStartRefused[] = "修改密碼錯誤";
const char kProgress[] = "修改密碼...";

}  // namespace

CDlgChangePWD::CDlgChangePWD() : CKvDialogEx(IDD_CHANGE_PASSWORD) {
    height = kWindowHeight;
    errorIcon.Reset(kit::LoadBitmapResource(IDB_TIP_ICON));
    successIcon.Reset(kit::LoadBitmapResource(IDB_STATUS_OK));
    titleIcon.Reset(kit::LoadBitmapResource(IDB_PASSWORD_ICON));
    editFrame.Reset(kit::LoadBitmapResource(IDB_PASSWORD_FRAME));
    okImage.Reset(kit::LoadBitmapResource(IDB_PASSWORD_OK_BUTTON));
}

// Done in this destructor because members are destroyed before a base class destructor runs; by
// then the bitmaps would be gone.
CDlgChangePWD::~CDlgChangePWD() {
    // The controls show our bitmaps: the window goes before them.
    DestroyWindow();
}

BOOL CDlgChangePWD::OnInitDialog() {
    CreateShadow(IDR_PNG_SHADOW_CHANGE_PASSWORD);
    CKvDialogEx::OnInitDialog();
    SetStatus("", true);
    return TRUE;
}

// Lays out the template's controls, attaches the button and edit objects to them and stores the
// status handles that SetStatus needs.
void CDlgChangePWD::InitControls() {
    PlaceTexts(hwnd, {
        {IDC_PASSWORD_TITLE, L"修改密碼", FontYaHei140, 88, 50, 100, 30},
        {IDC_PASSWORD_OLD_LABEL, L"舊密碼：", FontYaHei90, 38, 109, 50, 20},
        {IDC_PASSWORD_NEW_LABEL, L"新密碼：", FontYaHei90, 38, 157, 50, 20},
        {IDC_PASSWORD_OLD, L"", FontYaHei90, 102, 109, 150, 20},
        {IDC_PASSWORD_NEW, L"", FontYaHei90, 102, 158, 150, 20},
        {IDC_PASSWORD_STATUS, L"", FontYaHei90, 70, 241, 200, 35},
    });
    struct { UINT id; HBITMAP image; int x, y; } pictures[] = {
        {IDC_PASSWORD_ICON, titleIcon, 38, 42},
        {IDC_PASSWORD_OLD_FRAME, editFrame, 90, 100},
        {IDC_PASSWORD_NEW_FRAME, editFrame, 90, 149},
        {IDC_PASSWORD_OK, okImage, 41, 199},
        {IDC_PASSWORD_STATUS_ICON, successIcon, 44, 241},
    };
    for (const auto& p : pictures) {
        HWND control = GetDlgItem(p.id);
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(p.image));
        SetWindowPos(control, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The status icon starts hidden, as there is no message yet; SetStatus shows it together
        // with a text.
        ShowWindow(control, p.id == IDC_PASSWORD_STATUS_ICON ? SW_HIDE : SW_SHOW);
    }
    // The frames lie behind their edits.
    for (UINT frame : {IDC_PASSWORD_OLD_FRAME, IDC_PASSWORD_NEW_FRAME})
        SetWindowPos(GetDlgItem(frame), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    okButton.SubclassDlgItem(IDC_PASSWORD_OK, hwnd);
    okButton.SetNormalImage(okImage);
    statusIcon = GetDlgItem(IDC_PASSWORD_STATUS_ICON);
    statusText = GetDlgItem(IDC_PASSWORD_STATUS);
    oldPasswordEdit.SubclassDlgItem(IDC_PASSWORD_OLD, hwnd);
    newPasswordEdit.SubclassDlgItem(IDC_PASSWORD_NEW, hwnd);
    for (CEditKv* edit : {&oldPasswordEdit, &newPasswordEdit}) {
        edit->maxLength = kPasswordLength;
        // EM_SETLIMITTEXT bounds what the user enters, not text set by the program, so the
        // password filled in by RefreshData is not cut by it.
        SendMessageW(edit->GetSafeHwnd(), EM_SETLIMITTEXT, kPasswordLength, 0);
    }
    ResetInputs();
}

void CDlgChangePWD::ResetInputs() {
    SetWindowTextW(oldPasswordEdit.GetSafeHwnd(), L"");
    SetWindowTextW(newPasswordEdit.GetSafeHwnd(), L"");
    SetFocus(oldPasswordEdit.GetSafeHwnd());
    SetStatus("", true);
}

// The reset comes first because it empties both edits and puts the focus on the old password. That
// field is then filled from the current user and the focus moves on to the new one, the only entry
// left to type.
void CDlgChangePWD::RefreshData() {
    ResetInputs();
    const User user = VPN::GetInstance()->GetUser();
    SetWindowTextW(oldPasswordEdit.GetSafeHwnd(), AnsiToWide(user.GetPassword()).c_str());
    SetFocus(newPasswordEdit.GetSafeHwnd());
}

void CDlgChangePWD::HideDialog() {
    // Hidden before the pause after a success is over: the pause has nothing left to close.
    KillTimer(hwnd, kHideTimer);
    CKvDialogEx::HideDialog();
}

// The leading :: selects the free function; without it the method would call itself without end.
bool CDlgChangePWD::IsNetworkAlive() { return ::IsNetworkAlive(); }

// Each failed check shows its message and returns before busy or a timer is set, so nothing has to
// be undone.
void CDlgChangePWD::OnClickedOk() {
    if (!IsNetworkAlive()) {
        SetStatus(kNetworkError, false);
        return;
    }
    const std::wstring current = ControlText(oldPasswordEdit.GetSafeHwnd());
    const std::wstring replacement = ControlText(newPasswordEdit.GetSafeHwnd());
    // Tested before the length, so two empty fields report equal passwords. With 123456 as the old
    // and 12345 as the new password, this test passes and the length test refuses the 5
    // characters.
    if (replacement == current) {
        SetStatus(kSamePasswords, false);
        return;
    }
    if (replacement.size() != kPasswordLength) {
        SetStatus(kNeedSixDigits, false);
        return;
    }
    if (!VPN::GetInstance()->ChangePassword(WideToAnsi(current), WideToAnsi(replacement))) {
        SetStatus(kStartRefused, false);
        return;
    }
    // From here until OnChangeResult the change counts as running. The status is only cleared now;
    // the progress text waits for the first timer tick, so a quick answer shows no progress at
    // all.
    busy = true;
    SetTimer(hwnd, kProgressTimer, kProgressMs, nullptr);
    SetStatus("", true);
}

// KillTimer does not remove a WM_TIMER already in the queue, so a tick can still arrive after the
// result. Testing busy keeps it from writing the progress text over the outcome.
void CDlgChangePWD::OnProgressTick() {
    if (busy) SetStatus(kProgress, true);
    else KillTimer(hwnd, kProgressTimer);
}

void CDlgChangePWD::OnChangeResult(bool ok, const ErrorInfo& result) {
    busy = false;
    // No progress text comes after the result.
    KillTimer(hwnd, kProgressTimer);
    // Stored before SetStatus, whose repaint takes the text colour from it.
    lastResult = result;
    VPN* vpn = VPN::GetInstance();
    if (ok) {
        // The user cache is written only after a success; a failed change does not touch it.
        vpn->SaveUserCache();
        SetStatus(result.GetMessage(), true);
        // A pause with the success text on screen, then back to the main window, unless the
        // user has left meanwhile (OnHidePauseOver).
        SetTimer(hwnd, kHideTimer, kHidePauseMs, nullptr);
    } else {
        SetStatus(result.GetMessage(), false);
    }
}

void CDlgChangePWD::OnHidePauseOver() {
    // A window timer repeats until it is killed, so it is stopped before anything else; one pass
    // is wanted.
    KillTimer(hwnd, kHideTimer);
    // Gone back, or hidden by a sign-out: the user is elsewhere already.
    if (!IsWindowVisible(hwnd)) return;
    HideDialog();
    // Signed out while the window stayed: the main window is not the user's to see.
    VPN* vpn = LiveFacade();
    // The facade may be gone by now, so the pointer is tested before loggedIn is read.
    if (vpn && vpn->loggedIn) Post(WM_SHOW_OWNER, 0, 0);
}

// Shows a text with the icon chosen by ok; an empty text clears both. The flag does not set the
// text colour: a new fixed text also has to be considered in OnCtlColorHook.
void CDlgChangePWD::SetStatus(const std::string& text, bool ok) {
    // Before InitControls has stored the handles there is nothing to write to.
    if (!statusText) return;
    if (text.empty()) {
        SetWindowTextW(statusText, L"");
        ShowWindow(statusIcon, SW_HIDE);
        return;
    }
    SetWindowTextW(statusText, AnsiToWide(text).c_str());
    SendMessageW(statusIcon, STM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(ok ? successIcon.Get() : errorIcon.Get()));
    ShowWindow(statusIcon, SW_SHOW);
    // Repainted over the background, in the colour of the new text.
    InvalidateRect(statusText, nullptr, TRUE);
}

std::wstring CDlgChangePWD::StatusTextNow() const { return ControlText(statusText); }

// Picks the text colour by control id. The status line goes on past the switch, since its colour
// depends on what it says.
void CDlgChangePWD::OnCtlColorHook(HDC dc, HWND control, UINT) {
    const int id = GetDlgCtrlID(control);
    switch (id) {
    case IDC_PASSWORD_TITLE:
        SetTextColor(dc, RGB(0x77, 0x82, 0x99));
        return;
    case IDC_PASSWORD_OLD_LABEL:
    case IDC_PASSWORD_NEW_LABEL:
        SetTextColor(dc, RGB(0xB4, 0xB4, 0xB4));
        return;
    case IDC_PASSWORD_OLD:
    case IDC_PASSWORD_NEW:
        SetTextColor(dc, RGB(0x8D, 0x96, 0xA9));
        return;
    case IDC_PASSWORD_STATUS:
        break;
    default:
        return;
    }
    // The last result gives the first choice of colour, and the text tests below may replace it.
    // After a successful change, for example, a new password of 5 characters would appear in green
    // from the old result; its message is recognised and turns red.
    if (lastResult.GetKind() == ErrorKindChangePassword) SetTextColor(dc, lastResult.IsSuccess() ? kGreen : kRed);
    // The control is read back and converted to the ANSI code page so that it can be compared with
    // the fixed texts.
    const std::string text = WideToAnsi(StatusTextNow());
    if (text == kNetworkError || text == kNeedSixDigits || text == kSamePasswords) SetTextColor(dc, kRed);
    if (text == kProgress) SetTextColor(dc, kGreen);
}

bool CDlgChangePWD::OnCommand(WPARAM wParam, LPARAM) {
    if (LOWORD(wParam) == IDC_PASSWORD_OK && HIWORD(wParam) == STN_CLICKED) {
        OnClickedOk();
        return true;
    }
    return false;
}

bool CDlgChangePWD::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_SHOWWINDOW:
        // wParam is 0 when the window is being hidden. Clearing the status then keeps an old
        // message from greeting the user at the next showing.
        if (!wParam) SetStatus("", true);
        return false;
    case WM_TIMER:
        // The timer ids separate the closing pause from the progress ticks; any other timer is
        // reported as not handled.
        if (wParam == kHideTimer) OnHidePauseOver();
        else if (wParam == kProgressTimer) OnProgressTick();
        else return false;
        result = 0;
        return true;
    default:
        break;
    }
    return CKvDialogEx::OnMessage(message, wParam, lParam, result);
}

// Ends both timers with the window and clears busy, so that a window created again does not start
// with a change counted as running.
void CDlgChangePWD::OnDestroyHook() {
    KillTimer(hwnd, kHideTimer);
    KillTimer(hwnd, kProgressTimer);
    busy = false;
}
