/*
 * Builds the main window and turns clicks, timers and user messages into calls on the VPN facade,
 * then redraws from the resulting state. The facade is fetched with LiveFacade() at each use, and
 * a null result means there is nothing to act on. Once vpnPanel->RefreshData() has run, its
 * panelState picks the button picture and decides what the next click does. A give-up timer,
 * mirrored by giveUpArmed, bounds the time spent in Connecting. The server list and the package
 * window take this window's place, and OnUserMessage hides them and shows it again.
 */
#include "ui/dlg_main.h"
#include "client/messages.h"
#include "connection/proxy_manager.h"
#include "connection/vpn.h"
#include "foundation/ansi_text.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/server_selecter.h"
#include "model/url_config.h"
#include "resources/main_window_resource_ids.h"
#include "resources/ui_resource_ids.h"
#include "ui/catalogue_controls.h"
#include "ui/control_layout.h"
#include "ui/kit/png_resource.h"
#include "ui/kv_shared_objects.h"
#include "ui/live_facade.h"

namespace {

constexpr char kConnectFailed[] = "連接失敗";
constexpr char kUserProxyNotKept[] = "系統代理失敗";
constexpr char kAgentUnavailable[] = "代理啟動失敗";
constexpr COLORREF kPanelGrey = RGB(0xF7, 0xF7, 0xF7);

}  // namespace

// Only settings and pictures are prepared here; the panels and the secondary windows wait for
// CreateOwnedWindows, which needs hwnd. The height leaves room below the lowest control: the tips
// line starts at 685 and is 20 high, so it ends at 705.
CDlgMain::CDlgMain(IDataStore* store, IVpnTaskManager* tasks)
    : CGrayViewDlgBase(IDD_MAIN), store(store), tasks(tasks) {
    height = 715;
    hasBackButton = false;
    bringsToFrontOnShow = true;
    // The three button pictures stay in members because SetConnectImage swaps between them for as
    // long as the window lives.
    connectImage.Reset(kit::LoadBitmapResource(IDB_MAIN_CONNECT));
    connectingImage.Reset(kit::LoadBitmapResource(IDB_MAIN_CONNECTING));
    disconnectImage.Reset(kit::LoadBitmapResource(IDB_MAIN_DISCONNECT));
}

// After this body the members are destroyed, and virtual calls from a base destructor no longer
// reach this class. OnDestroyHook uses both, so the window has to be destroyed here.
CDlgMain::~CDlgMain() {
    // The window and its hooks go while the panels and windows it owns still exist.
    DestroyWindow();
}

// --- creation ----------------------------------------------------------------------------

void CDlgMain::CreateOwnedWindows() {
    // The panels take hwnd when they are made, so this window must already exist.
    vpnPanel = std::make_unique<CRgnDlgMainVPN>(hwnd);
    userPanel = std::make_unique<CRgnDlgMainUser>(hwnd);
    browserPanel = std::make_unique<CRgnDlgMainBrowser>(hwnd);
    // The three panels share one column, 280 wide from x = 21. They span 128 to 278, 320 to 470
    // and 512 to 589, which leaves the gaps for the headings and the note, and the room below for
    // the connect button at 609.
    vpnPanel->SetPlacement(21, 128, 280, 150);
    userPanel->SetPlacement(21, 320, 280, 150);
    browserPanel->SetPlacement(21, 512, 280, 77);
    // The casts give the braced list one element type; with three different pointer types the loop
    // would not compile.
    for (CChildDlgRgnBase* panel : {static_cast<CChildDlgRgnBase*>(vpnPanel.get()),
                                    static_cast<CChildDlgRgnBase*>(userPanel.get()),
                                    static_cast<CChildDlgRgnBase*>(browserPanel.get())}) {
        panel->SetPanelColor(kPanelGrey);
        panel->SetVisibleAtStart(true);
        panel->PlaceAtBottom();
    }
    vpnPanel->Create();
    userPanel->Create();
    browserPanel->Create();

    timeupPanel = std::make_unique<CRgnDlgMainTimeup>(hwnd);
    timeupPanel->SetPlacement(33, 259, 260, 195);
    timeupPanel->SetPanelColor(RGB(0xFF, 0xFF, 0xFF));
    timeupPanel->SetVisibleAtStart(false);
    timeupPanel->Create();
    timeupPanel->SetTarget(hwnd);
    timeupPanel->PropagateTarget();

    // These three are created without this window's handle, unlike the panels, so OnDestroyHook
    // destroys them explicitly.
    serverList = std::make_unique<CDlgServerList>();
    serverList->Create(nullptr);
    services = std::make_unique<CDlgServices>(store, tasks);
    services->Create(nullptr);
    changePasswordDialog = std::make_unique<CDlgChangePWD>();
    changePasswordDialog->Create(nullptr);
    // Names this window as the receiver, so that what these objects send arrives in OnUserMessage.
    // SetTarget comes first in each pass, as there is no target to propagate before it.
    for (MessageSender* sender : {static_cast<MessageSender*>(vpnPanel.get()),
                                  static_cast<MessageSender*>(userPanel.get()),
                                  static_cast<MessageSender*>(browserPanel.get()),
                                  static_cast<MessageSender*>(serverList.get()),
                                  static_cast<MessageSender*>(services.get()),
                                  static_cast<MessageSender*>(changePasswordDialog.get())}) {
        sender->SetTarget(hwnd);
        sender->PropagateTarget();
    }

    CreateShadow(IDR_PNG_SHADOW_MAIN);
}

void CDlgMain::DoDataExchange() {
    connectButton.SubclassDlgItem(IDC_MAIN_CONNECT, hwnd);
    changePasswordLink.SubclassDlgItem(IDC_MAIN_CHANGE_PASSWORD, hwnd);
    supportLink.SubclassDlgItem(IDC_MAIN_SUPPORT, hwnd);
    // Bound before the title buttons exist: the close button carries the same id.
    switchAccountLink.SubclassDlgItem(IDC_MAIN_SWITCH_ACCOUNT, hwnd);
}

// The base class runs last: DoDataExchange has to find the switch-account link by id while no
// title button shares that id.
BOOL CDlgMain::OnInitDialog() {
    CreateOwnedWindows();
    DoDataExchange();
    return CGrayViewDlgBase::OnInitDialog();
}

void CDlgMain::InitControls() {
    logoImage.Reset(kit::LoadBitmapResource(IDB_MAIN_LOGO));
    tipsIconImage.Reset(kit::LoadBitmapResource(IDB_TIP_ICON));
    SetControlPicture(hwnd, IDC_MAIN_LOGO, logoImage);
    PlaceControl(hwnd, IDC_MAIN_LOGO, 10, 27);
    ShowControl(hwnd, IDC_MAIN_LOGO, true);

    // The columns are id, text, font, left, top, width and height. The tips line runs from 58 to
    // 58 + 86 = 144, just short of the version at 145, so widening it would make the two overlap.
    // ShowAccount and ShowVersion later replace the account and version texts.
    PlaceTexts(hwnd, {
        {IDC_MAIN_PRODUCT, L"PelmarVPN", FontYaHei110, 70, 35, 260, 18},
        {IDC_MAIN_ACCOUNT, L"1000000", FontYaHei110, 70, 55, 150, 18},
        {IDC_MAIN_CONNECTION_HEADING, nullptr, FontYaHei90, 10, 103, 100, 15},
        {IDC_MAIN_ACCOUNT_HEADING, nullptr, FontYaHei90, 10, 296, 100, 15},
        {IDC_MAIN_NOTE, nullptr, FontYaHei90, 12, 488, 300, 15},
        {IDC_MAIN_CHANGE_PASSWORD, nullptr, FontYaHei110, 37, 658, 60, 18},
        {IDC_MAIN_SUPPORT, nullptr, FontYaHei110, 133, 658, 60, 18},
        {IDC_MAIN_VERSION, nullptr, FontYaHei90, 145, 685, 50, 15},
        // Wide enough for six characters, up to the version.
        {IDC_MAIN_TIPS, L"", FontYaHei100, 58, 685, 86, 20},
    });
    // The switch-account link shares its id with the close title button: placed by its handle.
    SendMessageW(switchAccountLink.GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei110.Get()), FALSE);
    // SWP_NOZORDER makes the null insert-after handle ignored, so only position and size change.
    SetWindowPos(switchAccountLink.GetSafeHwnd(), nullptr, 230, 658, 60, 18, SWP_NOZORDER | SWP_NOACTIVATE);
    connectButton.SetImage(connectImage);
    PlaceControl(hwnd, IDC_MAIN_CONNECT, 32, 609);
    ShowControl(hwnd, IDC_MAIN_CONNECT, true);
    SetControlPicture(hwnd, IDC_MAIN_TIPS_ICON, tipsIconImage);
    PlaceControl(hwnd, IDC_MAIN_TIPS_ICON, 37, 685);
    // The tips line starts empty, and SetTipsText shows the icon only beside a text.
    ShowControl(hwnd, IDC_MAIN_TIPS_ICON, false);

    // Four of these handles come from the bound controls, so DoDataExchange must have run before
    // this loop.
    for (HWND child : {connectButton.GetSafeHwnd(), changePasswordLink.GetSafeHwnd(), supportLink.GetSafeHwnd(),
                       switchAccountLink.GetSafeHwnd(), GetDlgItem(IDC_MAIN_PRODUCT), GetDlgItem(IDC_MAIN_ACCOUNT),
                       GetDlgItem(IDC_MAIN_VERSION)})
        AddGreyChild(child);
    // This timer repeats until OnDestroyHook kills it, so a service that runs out while connected
    // is noticed at a tick, about five seconds later at most.
    SetTimer(hwnd, kServiceTimer, kServiceCheckMs, nullptr);
}

// --- what the window shows ---------------------------------------------------------------

void CDlgMain::RefreshData() {
    // The check comes first because it may disconnect; the panel and the button read afterwards
    // then reflect that.
    CheckServiceState();
    vpnPanel->RefreshData();
    SetConnectImage(vpnPanel->panelState);
    userPanel->RefreshData();
    ShowAccount();
    ShowVersion();
}

void CDlgMain::RefreshUserPanel() {
    userPanel->RefreshData();
    ShowAccount();
}

void CDlgMain::RefreshConnectState() {
    vpnPanel->RefreshData();
    SetConnectImage(vpnPanel->panelState);
    // Every way into Connecting is given up on in time: a click, and an agent that went
    // away while connected and is being started again.
    VPN* vpn = LiveFacade();
    const bool connecting = vpn && vpn->GetProxyState() == Connecting;
    // SetTimer with an id in use restarts its countdown, so the timer is armed only on the first
    // refresh that finds Connecting. With refreshes at 0 and 3 seconds the attempt still ends at 5
    // seconds; without the flag it would end at 8, and frequent refreshes could put it off for
    // good.
    if (connecting && !giveUpArmed) ArmGiveUp();
    if (!connecting && giveUpArmed) {
        KillTimer(hwnd, kConnectTimer);
        giveUpArmed = false;
    }
}

// Calling this again restarts the full wait, which is what a new click on the connect button
// needs.
void CDlgMain::ArmGiveUp() {
    SetTimer(hwnd, kConnectTimer, kConnectGiveUpMs, nullptr);
    giveUpArmed = true;
}

void CDlgMain::OnConnectionFailed(uint32_t why) {
    // The timer and its flag are cleared together: a flag left set would keep RefreshConnectState
    // from arming the timer for the next attempt.
    KillTimer(hwnd, kConnectTimer);
    giveUpArmed = false;
    if (VPN* vpn = LiveFacade()) vpn->Disconnect();
    RefreshConnectState();
    // OnTimer passes 0 for an attempt without an answer; it has no case of its own and gets the
    // general text, like any other unlisted value.
    switch (why) {
    case FailureUserProxyNotKept: SetTipsText(kUserProxyNotKept); break;
    case FailureAgentUnavailable: SetTipsText(kAgentUnavailable); break;
    default: SetTipsText(kConnectFailed); break;
    }
}

void CDlgMain::SetTipsText(const std::string& text) {
    // Without a window the text is dropped, not kept for later.
    if (!hwnd) return;
    SetControlText(hwnd, IDC_MAIN_TIPS, text);
    ShowControl(hwnd, IDC_MAIN_TIPS_ICON, !text.empty());
}

// Without a facade the name is empty and the label stands alone.
void CDlgMain::ShowAccount() {
    VPN* vpn = LiveFacade();
    const std::string name = vpn ? vpn->GetUser().GetUserName() : std::string();
    SetDlgItemTextW(hwnd, IDC_MAIN_ACCOUNT, (L"帳號：" + AnsiToWide(name)).c_str());
}

void CDlgMain::ShowVersion() {
    SetControlText(hwnd, IDC_MAIN_VERSION, "V" + Configure::GetInstance()->GetVpnConfig()->GetVersion());
}

// The picture has to agree with what OnClickedConnect does in the same state: Idle and CheckFailed
// start a connection, while Connecting, Checking and Connected end it.
void CDlgMain::SetConnectImage(ProxyState state) {
    switch (state) {
    case Idle:
    case CheckFailed: connectButton.SetImage(connectImage); break;
    case Connecting:
    case Checking: connectButton.SetImage(connectingImage); break;
    case Connected: connectButton.SetImage(disconnectImage); break;
    default: break;
    }
}

void CDlgMain::ShowTimeupPanel(bool on) {
    // A hidden or minimised window has no picture of itself to dim.
    timeupPanelPending = on && (!IsWindowVisible(hwnd) || IsIconic(hwnd));
    // A request made while the window is off screen is only remembered, and ShowDialog repeats it.
    // The flag is worked out anew on each call, so a call with false cancels a waiting request and
    // carries on even when the window is hidden.
    if (timeupPanelPending) return;
    {
        // Grey mode is switched before the panels are hidden, so that the picture it dims still
        // contains them. The inner block releases the DC before the windows change.
        kit::WindowDC dc(hwnd);
        if (dc.Get()) SetGreyMode(dc, on);
    }
    // The expiry panel covers 259 to 454, which overlaps the connection panel (down to 278) and
    // the account panel (from 320), so they make way for it and return with it gone.
    vpnPanel->ShowPanel(!on);
    userPanel->ShowPanel(!on);
    browserPanel->ShowPanel(!on);
    timeupPanel->InitControls();
    // Over the overlay, which grey mode has just put on top.
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (on ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    // HWND_TOP and a null handle are the same value, so when hiding it is SWP_NOZORDER alone that
    // leaves the stacking order as it is.
    SetWindowPos(timeupPanel->GetSafeHwnd(), on ? HWND_TOP : nullptr, 0, 0, 0, 0, flags | (on ? 0 : SWP_NOZORDER));
    InvalidateRect(hwnd, nullptr, TRUE);
}

// --- what the window does ----------------------------------------------------------------

void CDlgMain::CheckServiceState() {
    // Runs on every service timer tick and at the start of RefreshData. It changes the connection
    // only, not the display.
    VPN* vpn = LiveFacade();
    if (vpn && !vpn->HasService()) vpn->Disconnect();
}

void CDlgMain::OnServerSelected(int row) {
    VPN* vpn = LiveFacade();
    // The sign is tested before the cast below, where -1 would turn into row 4294967295.
    if (!vpn || !vpn->selecter || row < 0) return;
    // When the selecter refuses the row, the current connection and the name shown stay as they
    // are.
    if (!vpn->selecter->SelectAvailableAt(static_cast<uint32_t>(row))) return;
    vpn->Disconnect();  // a connection through the previous group stops
    // Choosing a server does not connect; the user has to click the connect button again.
    vpnPanel->UpdateServerName();
}

// The list is shown before this window hides, so the program does not vanish from the screen in
// between. WM_SERVER_CHOSEN brings this window back.
void CDlgMain::OpenServerList() {
    serverList->ShowDialog();
    HideDialog();
}

void CDlgMain::OpenServices() {
    if (!IsPurchaseEnabled()) return;
    services->ShowDialog();
    HideDialog();
}

void CDlgMain::StopAndNotify() {
    SetTipsText("");
    if (VPN* vpn = LiveFacade()) vpn->Disconnect();
    vpnPanel->UpdateServerName();
    // Posted last, once the connection has been told to stop and the display is up to date.
    Post(WM_KICKED_OUT, 0, 0);
}

void CDlgMain::OnClickedConnect() {
    VPN* vpn = LiveFacade();
    if (!vpn) return;
    SetTipsText("");
    // Decides by the state the panel last showed, not by the facade's current one, so that the
    // click does what the picture promised.
    const ProxyState state = vpnPanel->panelState;
    // A failed check shows the connect picture: its click connects again.
    if (state == Idle || state == CheckFailed) {
        // Without service no attempt is made: the expiry panel appears and the timer stays
        // unarmed.
        if (!vpn->HasService()) {
            ShowTimeupPanel(true);
            return;
        }
        // Arming ahead of the outcome does no harm: RefreshConnectState disarms the timer once the
        // state is no longer Connecting, and OnTimer checks the state again.
        ArmGiveUp();
        vpn->Connect();
    } else {
        // Connected, or an attempt under way (the agent may be starting again after it
        // went away): the click ends it.
        KillTimer(hwnd, kConnectTimer);
        giveUpArmed = false;
        vpn->Disconnect();
    }
    // RefreshConnectState is not used here: if the state were not yet Connecting, it would disarm
    // the timer just armed.
    vpnPanel->RefreshData();
    SetConnectImage(vpnPanel->panelState);
}

void CDlgMain::OnClickedChangePassword() {
    changePasswordDialog->ShowDialog();
    HideDialog();
}

void CDlgMain::OnClickedContactSupport() {
    if (VPN* vpn = LiveFacade()) vpn->OpenSupportPage();
}

void CDlgMain::OnClickedSwitchAccount() {
    // The login window signs out (connection, timers and account) and shows itself.
    Post(WM_LOGOUT, 0, 0);
    SetTipsText("");
}

void CDlgMain::OnTimer(UINT_PTR id) {
    if (id == kServiceTimer) {
        CheckServiceState();
    } else if (id == kConnectTimer) {
        // A Windows timer repeats until killed, so it is stopped at its first tick to act once per
        // attempt.
        KillTimer(hwnd, kConnectTimer);
        giveUpArmed = false;
        VPN* vpn = LiveFacade();
        // Still no answer: the attempt ends, as a disconnect ends it.
        if (vpn && vpn->GetProxyState() == Connecting) OnConnectionFailed(0);
    }
}

// --- messages ----------------------------------------------------------------------------

void CDlgMain::OnUserMessage(MSG* msg) {
    switch (msg->message) {
    case WM_SERVER_CHOSEN:
        serverList->HideDialog();
        ShowDialog();
        // The row passes through INT_PTR to keep its sign: a WPARAM holding -1 comes out as -1,
        // which OnServerSelected ignores, leaving the window shown and the server unchanged.
        OnServerSelected(static_cast<int>(static_cast<INT_PTR>(msg->wParam)));
        break;
    case WM_SERVICES_CLOSED:
        // Must precede ShowDialog: it also clears a waiting request, which ShowDialog would
        // otherwise carry out by greying the window again.
        ShowTimeupPanel(false);
        services->HideDialog();
        ShowDialog();
        break;
    case WM_TIMEUP_CLOSED:
        ShowTimeupPanel(false);
        break;
    case WM_TIMEUP_BUY:
        // With purchases switched off the expiry panel stays up, since there is no package window
        // to go to.
        if (IsPurchaseEnabled()) {
            ShowTimeupPanel(false);
            OpenServices();
        }
        break;
    case WM_CONNECTION_STOPPED:
        if (IsPurchaseEnabled()) ShowTimeupPanel(true);
        break;
    case WM_CHECK_USER_REFUSED:
        // Whichever secondary window is open is hidden before StopAndNotify reports. The records
        // window and the payment tip may not exist, so their pointers are tested.
        services->HideDialog();
        serverList->HideDialog();
        changePasswordDialog->HideDialog();
        if (services->recordsWindow) services->recordsWindow->HideDialog();
        // Closed as its cancel button closes it, so that the package window leaves its
        // grey mode too.
        if (services->paymentTip && IsWindowVisible(services->paymentTip->GetSafeHwnd()))
            services->paymentTip->OnCloseClicked();
        StopAndNotify();
        break;
    case WM_VPN_PANEL_LINK:
        OpenServerList();
        break;
    case WM_USER_PANEL_BUY:
        OpenServices();
        break;
    case WM_NETWORK_ERROR_SHOWN:
        KillTimer(hwnd, kConnectTimer);
        giveUpArmed = false;
        if (VPN* vpn = LiveFacade()) vpn->Disconnect();
        RefreshConnectState();
        SetTipsText("網絡錯誤");
        RefreshConnectState();
        break;
    case WM_STARTUP_DONE:
        userPanel->ApplyPurchaseSwitch();
        userPanel->RefreshData();
        break;
    default:
        break;
    }
}

void CDlgMain::OnCtlColorHook(HDC dc, HWND control, UINT) {
    // Controls not listed keep the text colour already set in the DC.
    switch (GetDlgCtrlID(control)) {
    case IDC_MAIN_PRODUCT:
    case IDC_MAIN_ACCOUNT:
    case IDC_MAIN_CONNECTION_HEADING:
    case IDC_MAIN_ACCOUNT_HEADING:
    case IDC_MAIN_VERSION:
        SetTextColor(dc, RGB(0x77, 0x82, 0x99));
        break;
    case IDC_MAIN_NOTE:
        SetTextColor(dc, RGB(0xFF, 0xA9, 0x26));
        break;
    case IDC_MAIN_CHANGE_PASSWORD:
    case IDC_MAIN_SUPPORT:
    case IDC_MAIN_SWITCH_ACCOUNT:
        SetTextColor(dc, RGB(0x86, 0xAF, 0x37));
        break;
    case IDC_MAIN_TIPS:
        SetTextColor(dc, RGB(0xFF, 0x00, 0x00));
        break;
    default:
        break;
    }
}

bool CDlgMain::OnCommand(WPARAM wParam, LPARAM) {
    // STN_CLICKED and BN_CLICKED are both 0, so clicks from push buttons pass this test as well as
    // those from static controls.
    if (HIWORD(wParam) != STN_CLICKED) return false;
    switch (LOWORD(wParam)) {
    case IDC_MAIN_CONNECT: OnClickedConnect(); return true;
    case IDC_MAIN_CHANGE_PASSWORD: OnClickedChangePassword(); return true;
    case IDC_MAIN_SUPPORT: OnClickedContactSupport(); return true;
    // The switch-account link, and the close title button, which carries the same id: a
    // press on it signs out here and ends the program through its own message.
    case IDC_MAIN_SWITCH_ACCOUNT: OnClickedSwitchAccount(); return true;
    default: return false;
    }
}

void CDlgMain::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    kit::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(0xEA, 0xEA, 0xEA)));
    kit::SelectGuard select(dc, pen);
    // The separator leaves one pixel free at each side, at x = 0 and x = width - 1.
    MoveToEx(dc, 1, 90, nullptr);
    LineTo(dc, width - 1, 90);  // the last pixel, width - 2, included
    EndPaint(hwnd, &paint);
}

void CDlgMain::ShowDialog() {
    // The window has to be visible first; otherwise ShowTimeupPanel would merely set the pending
    // flag again.
    CGrayViewDlgBase::ShowDialog();
    if (timeupPanelPending) {
        // The picture that grey mode dims is the window as it now stands on screen.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ShowTimeupPanel(true);
    }
}

void CDlgMain::OnDestroyHook() {
    // The timers stop before any window goes. The pointers below are null if CreateOwnedWindows
    // has not run. Only the windows are destroyed here; the objects last until the members are.
    KillTimer(hwnd, kServiceTimer);
    KillTimer(hwnd, kConnectTimer);
    for (kit::Dialog* panel : {static_cast<kit::Dialog*>(vpnPanel.get()), static_cast<kit::Dialog*>(userPanel.get()),
                               static_cast<kit::Dialog*>(browserPanel.get())})
        if (panel) panel->DestroyWindow();
    // The secondary windows go with this window: none of them outlives the facade, which
    // the login window deletes right after.
    for (kit::Dialog* window : {static_cast<kit::Dialog*>(serverList.get()), static_cast<kit::Dialog*>(services.get()),
                                static_cast<kit::Dialog*>(changePasswordDialog.get())})
        if (window) window->DestroyWindow();
}

bool CDlgMain::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_TIMER:
        OnTimer(wParam);
        return false;
    case WM_SHOWWINDOW:
        // A nonzero wParam means the window is being shown, so a tip from an earlier visit is
        // gone. A tip meant to be seen must be set after showing.
        if (wParam) SetTipsText("");
        return false;
    case WM_PAINT:
        OnPaint();  // the separator; the shadow frames the window, so no outline
        result = 0;
        return true;
    default:
        return CGrayViewDlgBase::OnMessage(message, wParam, lParam, result);
    }
}
