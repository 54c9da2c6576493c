#include "ui/dlg_login.h"

#include "client/messages.h"
#include "connection/vpn.h"
#include "foundation/ansi_text.h"
#include "model/configure.h"
#include "resources/login_resource_ids.h"
#include "resources/ui_resource_ids.h"
#include "ui/catalogue_controls.h"
#include "ui/control_layout.h"
#include "ui/dlg_main.h"
#include "ui/dlg_notice.h"
#include "ui/dlg_tip.h"
#include "ui/kv_shared_objects.h"
#include "ui/login_tip_texts.h"
#include "ui/network_alive.h"
#include "ui/live_facade.h"

namespace {

// The two placeholders do three jobs: grey text in an empty field, the value compared against to
// tell that nothing was typed, and the message shown when that one field is missing. Changing the
// text changes all three together.
constexpr char kAccountPlaceholder[] = "請輸入帳號";
constexpr char kPasswordPlaceholder[] = "請輸入密碼";
constexpr char kProductLine[] = "PelmarVPN - Unlimited Free VPN";
constexpr char kForgetPassword[] = "忘記密碼";
constexpr char kContactSupport[] = "聯系客服";
constexpr wchar_t kMaskChar = L'\x25CF';

// Tip-line texts drawn in green; every other one is red.
bool IsProgressText(const std::string& text) {
    // OnCtlColorHook passes in the text read back from the control, so a new progress text has to
    // be listed here to be drawn green.
    return text == kSigningIn || text == kLoadingUser || text == kRegistering || text == kLoadingConfig;
}

// A sign-in or registration can be sent: the service's base URL is known.
bool ServiceAddressKnown() { return !Configure::GetInstance()->GetUrlConfig()->GetLoginUrl().empty(); }

// The caller owns the returned bitmap, and the callers here hand it to a kit::Bitmap. LoadImageW
// gives null if the resource cannot be loaded.
HBITMAP LoadPicture(UINT id) {
    return static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace

bool CQxVPNDlg::FirstLoginSucceeded = false;
bool CQxVPNDlg::UrlConfigReadySeen = false;
// A failed cache load leaves this false, so a later load is still acted on; after one success
// OnCacheLoaded ignores the rest.
bool CQxVPNDlg::CacheLoadedSeen = false;

CQxVPNDlg::CQxVPNDlg() : CKvDialogEx(kTemplateId), loginParams(std::make_unique<LoginParams>()) {
    width = 322;
    height = 410;
    hasBackButton = false;
    bringsToFrontOnShow = true;
    // LR_SHARED leaves the icon with the system, so the window must not destroy it.
    icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, 0, 0,
                                         LR_DEFAULTSIZE | LR_SHARED));
    loginImage.Reset(LoadPicture(IDB_LOGIN_BUTTON));
    loginBusyImage.Reset(LoadPicture(IDB_LOGIN_BUTTON_BUSY));
    loginButton.handCursor = true;
    loginButton.SetHoverEnabled(false);
}

// Done here rather than left to the base destructor: virtual calls made while the window goes down
// still reach this class, and its members still exist.
CQxVPNDlg::~CQxVPNDlg() { DestroyWindow(); }

// --- creation ---------------------------------------------------------------------------

void CQxVPNDlg::CreateOwnedWindows() {
    // The windows that show the catalogue read the facade's store and request through its
    // task manager.
    VPN* vpn = VPN::GetInstance();
    mainDialog = std::make_unique<CDlgMain>(vpn->CatalogueStore(), vpn->CatalogueTasks());
    mainDialog->Create(nullptr);
    notice = std::make_unique<CDlgNotice>(vpn->CatalogueStore(), vpn->CatalogueTasks());
    notice->Create(nullptr);
    // The braced list needs one element type, hence the casts of both pointers to MessageSender.
    for (MessageSender* sender : {static_cast<MessageSender*>(mainDialog.get()),
                                  static_cast<MessageSender*>(notice.get())}) {
        sender->SetTarget(hwnd);
        sender->PropagateTarget();
    }
    // The windows whose results pass through here, found once.
    servicesWindow = mainDialog->services.get();
    // Reads servicesWindow, so it must follow the line that sets it. These three pointers are
    // borrowed and stay good only as long as the mainDialog object.
    recordsWindow = servicesWindow->recordsWindow.get();
    changePasswordWindow = mainDialog->changePasswordDialog.get();
    tips = std::make_unique<CDlgTips>();
    tips->Create(nullptr);
    CreateShadow(IDR_PNG_SHADOW_LOGIN);
}

// Ties the wrapper members to the template's controls. InitControls writes through the wrappers,
// so this has to run before it.
void CQxVPNDlg::DoDataExchange() {
    loginButton.SubclassDlgItem(IDC_LOGIN_BUTTON, hwnd);
    passwordEdit.SubclassDlgItem(IDC_LOGIN_PASSWORD, hwnd);
    accountEdit.SubclassDlgItem(IDC_LOGIN_ACCOUNT, hwnd);
    logo.SubclassDlgItem(IDC_LOGIN_LOGO, hwnd);
}

BOOL CQxVPNDlg::OnInitDialog() {
    // The owned windows come first: they are bound to this window before it starts.
    CreateOwnedWindows();
    DoDataExchange();
    CKvDialogEx::OnInitDialog();
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    MainWindowHandle = hwnd;
    startupDone = false;

    VPN* vpn = VPN::GetInstance();
    vpn->InitData();
    // The facade gets its target window before the requests below, because their answers reach
    // this window as messages such as WM_URLCONFIG_READY and WM_CACHE_LOADED.
    vpn->SetTarget(hwnd);
    vpn->PropagateTarget();
    vpn->RequestServiceAddresses();
    SetTipText(kLoadingConfig);
    vpn->LoadCache();
    vpn->StartAgent();
    // Used as a one shot: OnTimer kills it at the first tick and fills the fields. If the cache
    // result is handled sooner, OnCacheLoaded kills it instead.
    SetTimer(hwnd, kFillTimer, 10, nullptr);

    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres the window in the work area, which leaves out the taskbar. With a work area of 1920
    // x 1040 at the origin, the left edge is (1920 - 322) / 2 = 799 and the top is (1040 - 410) /
    // 2 = 315. Adding work.left and work.top keeps this right when the area does not start at
    // zero.
    MoveWindow(hwnd, work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2,
               width, height, FALSE);
    ShowDialog();
    return TRUE;
}

void CQxVPNDlg::InitControls() {
    // The pictures are kept in members because the controls go on showing them after this method
    // returns.
    logoImage.Reset(LoadPicture(IDB_LOGIN_LOGO));
    fieldFrameImage.Reset(LoadPicture(IDB_LOGIN_FIELD_FRAME));
    tipIconImage.Reset(LoadPicture(IDB_TIP_ICON));

    SetControlPicture(hwnd, IDC_LOGIN_LOGO, logoImage);
    PlaceControl(hwnd, IDC_LOGIN_LOGO, 104, 46);
    SetDlgItemTextW(hwnd, IDC_LOGIN_PRODUCT, AnsiToWide(kProductLine).c_str());
    SendDlgItemMessageW(hwnd, IDC_LOGIN_PRODUCT, WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei110.Get()), FALSE);
    PlaceControl(hwnd, IDC_LOGIN_PRODUCT, 40, 166, 260, 30);
    SetControlPicture(hwnd, IDC_LOGIN_ACCOUNT_FRAME, fieldFrameImage);
    PlaceControl(hwnd, IDC_LOGIN_ACCOUNT_FRAME, 32, 210);
    SetControlPicture(hwnd, IDC_LOGIN_PASSWORD_FRAME, fieldFrameImage);
    PlaceControl(hwnd, IDC_LOGIN_PASSWORD_FRAME, 32, 260);
    PlaceControl(hwnd, IDC_LOGIN_ACCOUNT, 40, 219, 238, 20);
    PlaceControl(hwnd, IDC_LOGIN_PASSWORD, 40, 269, 238, 20);
    // The fields lie over their frames.
    SetWindowPos(GetDlgItem(IDC_LOGIN_ACCOUNT), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(GetDlgItem(IDC_LOGIN_PASSWORD), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (int id : {IDC_LOGIN_ACCOUNT, IDC_LOGIN_PASSWORD})
        SendDlgItemMessageW(hwnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei90.Get()), FALSE);
    for (int id : {IDC_LOGIN_FORGET, IDC_LOGIN_SUPPORT})
        SendDlgItemMessageW(hwnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei100.Get()), FALSE);
    ShowPlaceholder(accountEdit, kAccountPlaceholder);
    ShowPlaceholder(passwordEdit, kPasswordPlaceholder);
    ShowLoginImage(false);
    PlaceControl(hwnd, IDC_LOGIN_BUTTON, 32, 307);
    SetDlgItemTextW(hwnd, IDC_LOGIN_FORGET, AnsiToWide(kForgetPassword).c_str());
    PlaceControl(hwnd, IDC_LOGIN_FORGET, 32, 351, 60, 18);
    SetDlgItemTextW(hwnd, IDC_LOGIN_SUPPORT, AnsiToWide(kContactSupport).c_str());
    PlaceControl(hwnd, IDC_LOGIN_SUPPORT, 239, 351, 60, 18);
    SetControlPicture(hwnd, IDC_LOGIN_TIP_ICON, tipIconImage);
    PlaceControl(hwnd, IDC_LOGIN_TIP_ICON, 35, 376);
    ShowWindow(GetDlgItem(IDC_LOGIN_TIP_ICON), SW_HIDE);
    SendDlgItemMessageW(hwnd, IDC_LOGIN_TIP, WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei90.Get()), FALSE);
    PlaceControl(hwnd, IDC_LOGIN_TIP, 61, 375, 200, 20);
    SetDlgItemTextW(hwnd, IDC_LOGIN_TIP, L"");
    SetVersionText(Configure::GetInstance()->GetVpnConfig()->GetVersion());
    // The version keeps the template's size (35 x 9 dialog units).
    RECT units{0, 0, 35, 9};
    // Turns dialog units into pixels with the dialog's own font: with base units of 8 x 16, 35 x 9
    // becomes 35 * 8 / 4 = 70 by 9 * 16 / 8 = 18.
    MapDialogRect(hwnd, &units);
    PlaceControl(hwnd, IDC_LOGIN_VERSION, 141, 391, units.right, units.bottom);
    SendDlgItemMessageW(hwnd, IDC_LOGIN_VERSION, WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei90.Get()), FALSE);
    accountEdit.maxLength = 7;
    passwordEdit.maxLength = 6;
}

// --- the fields and the tip line ---------------------------------------------------------

void CQxVPNDlg::SetTipText(const std::string& text) {
    // Before the window exists there is no line to write to, so the text is dropped, not kept for
    // later.
    if (!hwnd) return;
    SetDlgItemTextW(hwnd, IDC_LOGIN_TIP, AnsiToWide(text).c_str());
    ShowWindow(GetDlgItem(IDC_LOGIN_TIP_ICON), text.empty() ? SW_HIDE : SW_SHOW);
    // The colour follows the text: repaint the line over the background.
    RECT line;
    GetWindowRect(GetDlgItem(IDC_LOGIN_TIP), &line);
    // The RECT is passed as two points, which turns both corners from screen to client
    // coordinates, as InvalidateRect needs.
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&line), 2);
    InvalidateRect(hwnd, &line, TRUE);
}

void CQxVPNDlg::SetAccountText(const std::string& text) {
    SetWindowTextW(accountEdit.GetSafeHwnd(), AnsiToWide(text).c_str());
    // In this window the flag only picks the text colour. Whether a field counts as empty is
    // decided by comparing its text, as OnLoginButton does.
    accountEdit.placeholderShown = false;
}

void CQxVPNDlg::SetPasswordText(const std::string& text) {
    passwordEdit.placeholderShown = false;
    SetWindowTextW(passwordEdit.GetSafeHwnd(), AnsiToWide(text).c_str());
    // Must come after the new text is set, since the mask is chosen from what the control holds.
    UpdatePasswordMask();
}

void CQxVPNDlg::SetVersionText(const std::string& version) {
    SetDlgItemTextW(hwnd, IDC_LOGIN_VERSION, AnsiToWide("V" + version).c_str());
}

void CQxVPNDlg::ShowPlaceholder(CEditKv& edit, const char* placeholder) {
    edit.placeholderShown = true;
    SetWindowTextW(edit.GetSafeHwnd(), AnsiToWide(placeholder).c_str());
    // The account field is never masked, so only the password field, recognised by its address,
    // has its mask looked at again.
    if (&edit == &passwordEdit) UpdatePasswordMask();
}

// The password is masked; its placeholder is shown plain.
void CQxVPNDlg::UpdatePasswordMask() {
    HWND edit = passwordEdit.GetSafeHwnd();
    if (!edit) return;
    // An empty field counts as not being the placeholder, so it is masked already when the user
    // starts typing. A password character of 0 shows the text plain.
    const bool placeholder = WideToAnsi(ControlText(edit)) == kPasswordPlaceholder;
    SendMessageW(edit, EM_SETPASSWORDCHAR, placeholder ? 0 : kMaskChar, 0);
    InvalidateRect(edit, nullptr, TRUE);
}

std::wstring CQxVPNDlg::FieldText(const CEditKv& edit) const { return ControlText(edit.GetSafeHwnd()); }

void CQxVPNDlg::ShowLoginImage(bool busy) { loginButton.SetImage(busy ? loginBusyImage : loginImage); }

// Shows the stored user's account and password, with a placeholder for each part that is missing.
// Unlike ResetCredentials it leaves loginParams alone.
void CQxVPNDlg::FillCredentialsFromUser() {
    const User user = VPN::GetInstance()->GetUser();
    const bool hasUser = user.IsValid();
    if (hasUser && !user.GetUserName().empty()) SetAccountText(user.GetUserName());
    else ShowPlaceholder(accountEdit, kAccountPlaceholder);
    if (hasUser && !user.GetPassword().empty()) SetPasswordText(user.GetPassword());
    else ShowPlaceholder(passwordEdit, kPasswordPlaceholder);
    SetFocus(accountEdit.GetSafeHwnd());
    ShowLoginImage(false);
    SetTipText("");
}

// Brings loginParams and the fields back to the stored user. Without a valid user the parameters
// end up empty, but the fields keep what they show.
void CQxVPNDlg::ResetCredentials() {
    loginParams->account.clear();
    loginParams->password.clear();
    const User user = VPN::GetInstance()->GetUser();
    if (user.IsValid()) {
        loginParams->account = user.GetUserName();
        loginParams->password = user.GetPassword();
        SetAccountText(user.GetUserName());
        SetPasswordText(user.GetPassword());
    }
    SetFocus(accountEdit.GetSafeHwnd());
    ShowLoginImage(false);
    // Clears the tip line last, so a caller with something to say has to set its text after this
    // call.
    SetTipText("");
}

void CQxVPNDlg::OnCtlColorHook(HDC dc, HWND control, UINT) {
    switch (GetDlgCtrlID(control)) {
    case IDC_LOGIN_PRODUCT:
    case IDC_LOGIN_VERSION:
        SetTextColor(dc, RGB(0x77, 0x82, 0x99));
        break;
    case IDC_LOGIN_ACCOUNT:
        SetTextColor(dc, accountEdit.placeholderShown ? RGB(0xB4, 0xB4, 0xB4) : RGB(0x1A, 0x1A, 0x1A));
        break;
    case IDC_LOGIN_PASSWORD:
        SetTextColor(dc, passwordEdit.placeholderShown ? RGB(0xB4, 0xB4, 0xB4) : RGB(0x1A, 0x1A, 0x1A));
        break;
    case IDC_LOGIN_TIP:
        // The colour is worked out from the text now in the control, so there is no separate state
        // to keep in step with SetTipText.
        SetTextColor(dc, IsProgressText(WideToAnsi(ControlText(control))) ? RGB(0x19, 0xB4, 0x1A) : RGB(0xFF, 0, 0));
        break;
    case IDC_LOGIN_FORGET:
    case IDC_LOGIN_SUPPORT:
        SetTextColor(dc, RGB(0x86, 0xAF, 0x37));
        break;
    default:
        break;
    }
}

// --- commands ----------------------------------------------------------------------------

bool CQxVPNDlg::OnCommand(WPARAM wParam, LPARAM) {
    // WM_COMMAND packs the control id in the low word and the notification code in the high word.
    // Returning true marks the command as handled.
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == STN_CLICKED && id == IDC_LOGIN_BUTTON) { OnLoginButton(); return true; }
    if (code == STN_CLICKED && id == IDC_LOGIN_FORGET) { OnForgetPassword(); return true; }
    if (code == STN_CLICKED && id == IDC_LOGIN_SUPPORT) { VPN::GetInstance()->OpenSupportPage(); return true; }
    if (id == IDC_LOGIN_ACCOUNT && code == EN_SETFOCUS) {
        // Only the placeholder is cleared on entry; a real account stays for editing. Leaving the
        // field empty brings the placeholder back.
        if (WideToAnsi(FieldText(accountEdit)) == kAccountPlaceholder) SetWindowTextW(accountEdit.GetSafeHwnd(), L"");
        return true;
    }
    if (id == IDC_LOGIN_ACCOUNT && code == EN_KILLFOCUS) {
        if (FieldText(accountEdit).empty()) ShowPlaceholder(accountEdit, kAccountPlaceholder);
        return true;
    }
    if (id == IDC_LOGIN_PASSWORD && code == EN_SETFOCUS) {
        if (WideToAnsi(FieldText(passwordEdit)) == kPasswordPlaceholder) {
            SetWindowTextW(passwordEdit.GetSafeHwnd(), L"");
            // The placeholder was shown plain, so the mask has to go back on before the first
            // character is typed.
            UpdatePasswordMask();
        }
        return true;
    }
    if (id == IDC_LOGIN_PASSWORD && code == EN_KILLFOCUS) {
        if (FieldText(passwordEdit).empty()) ShowPlaceholder(passwordEdit, kPasswordPlaceholder);
        return true;
    }
    return false;
}

void CQxVPNDlg::OnLoginButton() {
    VPN* vpn = VPN::GetInstance();
    mainDialog->SetTipsText("");
    if (!IsNetworkAlive()) {
        vpn->OnLoggedOut();
        vpn->loginInProgress = false;
        SetTipText(kNetworkError);
        return;
    }
    SetTipText("");
    // A new press drops the mark of an earlier attempt; OnLoginStarted sets it again once a
    // request has begun.
    vpn->loginInProgress = false;
    OutputDebugStringA("login\n");
    const std::string account = WideToAnsi(FieldText(accountEdit));
    const std::string password = WideToAnsi(FieldText(passwordEdit));
    // Both forms of "nothing typed" occur: the placeholder is cleared when the field gets the
    // focus, so the focused field is empty while the other one still holds its placeholder.
    const bool noAccount = account.empty() || account == kAccountPlaceholder;
    const bool noPassword = password.empty() || password == kPasswordPlaceholder;
    // With both fields missing the button registers the device instead of signing in. With just
    // one missing, nothing is sent and that field's placeholder is shown as the message.
    if (noAccount && noPassword) {
        vpn->RegisterDevice();
        return;
    }
    if (noAccount) { SetTipText(kAccountPlaceholder); return; }
    if (noPassword) { SetTipText(kPasswordPlaceholder); return; }
    SetTipText("");
    loginParams->account = account;
    loginParams->password = password;
    StartSignIn();
}

// The answer is handled in OnForgetPasswordResult, which on success fills the fields and signs in
// with them.
void CQxVPNDlg::OnForgetPassword() { VPN::GetInstance()->RecoverAccount(); }

// --- sign-in and registration ------------------------------------------------------------
// All on the window's thread: the task manager's operations return at once, and what has
// to wait (for the service's addresses, between progress ticks) waits for a message or a
// timer of this window.

void CQxVPNDlg::StartSignIn() {
    // Ticks run only for a sign-in asked for before the first cache load. OnCacheLoaded sets
    // startupDone before it calls this, so its own sign-in starts none.
    if (!startupDone) StartTicks();
    if (!ServiceAddressKnown()) {
        // A copy, because ResetCredentials can clear or replace loginParams while the request
        // waits.
        waitingSignIn = *loginParams;
        WaitForAddresses(WaitingRequest::signIn);
        return;
    }
    SendSignIn(*loginParams);
}

void CQxVPNDlg::StartRegistration() {
    if (!ServiceAddressKnown()) {
        WaitForAddresses(WaitingRequest::registration);
        return;
    }
    SendRegistration();
}

void CQxVPNDlg::SendSignIn(const LoginParams& params) {
    VPN::GetInstance()->SignIn(params.account, params.password);
}

void CQxVPNDlg::SendRegistration() {
    VPN::GetInstance()->RegisterDevice();
    // Ticks begin when the registration is sent, not while it waits for the addresses.
    StartTicks();
}

// One request waits at a time: a later one takes the place (and the time) of an earlier.
void CQxVPNDlg::WaitForAddresses(WaitingRequest request) {
    waitingRequest = request;
    // Setting a timer that is already running restarts it: a request at 0 s followed by another at
    // 4 s gives up at 10 s, not at 6 s.
    SetTimer(hwnd, kConfigWaitTimer, kConfigWaitMs, nullptr);
}

void CQxVPNDlg::SendWaitingRequest() {
    const WaitingRequest request = waitingRequest;
    if (request == WaitingRequest::none) return;
    KillTimer(hwnd, kConfigWaitTimer);
    // Cleared before sending, so a further address answer finds nothing waiting and cannot send
    // the same request twice.
    waitingRequest = WaitingRequest::none;
    if (request == WaitingRequest::signIn) SendSignIn(waitingSignIn);
    else SendRegistration();
}

// The addresses did not come in time: nothing is sent, and the window waits for the user.
void CQxVPNDlg::OnConfigWaitTimedOut() {
    KillTimer(hwnd, kConfigWaitTimer);
    const WaitingRequest request = waitingRequest;
    waitingRequest = WaitingRequest::none;
    // KillTimer does not remove a WM_TIMER already in the queue, so a tick can still arrive after
    // the request was sent or dropped. It must not sign the user out.
    if (request == WaitingRequest::none) return;
    // Nothing was sent, so no result will come to clear this flag.
    if (request == WaitingRequest::registration) registering = false;
    Logout();
    // Set after Logout, which empties the tip line. A sign-in that timed out leaves the line
    // empty.
    if (request == WaitingRequest::registration) SetTipText(kRegisterFailed);
}

void CQxVPNDlg::StartTicks() { SetTimer(hwnd, kTickTimer, kTickMs, nullptr); }

// A registration that was sent ticks until its result; a sign-in only until the first
// cache load has been handled.
void CQxVPNDlg::OnTick() {
    // A registration still waiting for the addresses does not count as sent, so it falls through
    // to the branches below.
    if (registering && waitingRequest != WaitingRequest::registration) {
        // Called for its side effect of copying loginParams into empty fields; the text it puts on
        // the tip line is replaced at once by the next call.
        OnLoginTick();
        SetTipText(kRegistering);
    } else if (!startupDone) {
        OnLoginTick();
    } else {
        // Neither reason to tick is left, so the timer stops itself.
        KillTimer(hwnd, kTickTimer);
    }
}

void CQxVPNDlg::StartVersionCheck() {
    // Runs on its own thread, so a message box left open does not hold up this window. The lambda
    // captures nothing and touches no member of the window.
    versionThread.Start([] { VPN::CheckForUpdate(); });
}

// --- showing, hiding, closing ------------------------------------------------------------

void CQxVPNDlg::OnCancel() {
    // A request waiting for the addresses gives up with the window.
    KillTimer(hwnd, kConfigWaitTimer);
    waitingRequest = WaitingRequest::none;
    OnCloseButton();
}

void CQxVPNDlg::OnDestroyHook() {
    EndProgram(kCloseReportWaitMs);
    if (mainDialog) mainDialog->DestroyWindow();
    if (notice) notice->DestroyWindow();
    VPN::DestroyInstance();
    if (MainWindowHandle == hwnd) MainWindowHandle = nullptr;
}

// Every way the program ends comes here first: any close of any window (they all end the
// modal loop, and the window's destruction follows) and the end of the Windows session.
void CQxVPNDlg::EndProgram(unsigned long reportWaitMs) {
    if (boundEnd) boundEnd(reportWaitMs + kEndGraceMs);
    if (ending) {
        endThread.Wait();
        return;
    }
    ending = true;
    for (UINT_PTR timer : {kUploadTimer, kTickTimer, kConfigWaitTimer, kCheckTimer}) KillTimer(hwnd, timer);
    waitingRequest = WaitingRequest::none;
    VPN* vpn = LiveFacade();
    // Ours off before anything else: that is what the user's browsers need. Everything
    // a new copy could meet (the system proxy, the kept record of the user's own, the
    // agent) is settled before the guard goes.
    if (vpn) vpn->Shutdown();
    // A question about a newer version goes unanswered: the program is ending.
    versionThread.Stop();
    kit::HideThreadWindows();
    if (onWindowsGone) onWindowsGone();
    if (vpn) {
        endThread.Start([vpn, reportWaitMs] {
            vpn->FinishReports(reportWaitMs);
            VPN::DestroyInstance();
        });
    }
    endThread.Wait();
}

bool CQxVPNDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_TIMER:
        OnTimer(wParam);
        return false;
    case WM_SHOWWINDOW:
        if (!wParam) SetTipText("");
        return false;
    case WM_QUERYENDSESSION:
        // The end of the session is never held up.
        result = TRUE;
        return true;
    case WM_ENDSESSION:
        // Windows ends the process once every window has answered: everything that
        // matters happens before the answer. FALSE: the end was called off. During a
        // close's end this shortens what is left of it.
        if (wParam) {
            const bool closing = ending;
            EndProgram(kSessionEndReportWaitMs);
            if (!closing) OnCloseButton();
        }
        result = 0;
        return true;
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<LRESULT>(icon);
        return true;
    case WM_PAINT:
        if (IsIconic(hwnd)) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            RECT client;
            GetClientRect(hwnd, &client);
            DrawIcon(dc, (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2,
                     (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2, icon);
            EndPaint(hwnd, &paint);
            result = 0;
            return true;
        }
        break;
    default:
        break;
    }
    return CKvDialogEx::OnMessage(message, wParam, lParam, result);
}
