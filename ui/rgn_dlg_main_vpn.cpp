/*
 * Shows the proxy state, the chosen server group and the routing mode, and passes clicks on to the
 * facade or the owner. Each update asks the live facade again and has a fallback for when it is
 * gone: idle, an empty server name and rule mode. Mode clicks arrive as static control
 * notifications in OnCommand, while the server row is handled from raw mouse messages in OnMessage
 * through clickZone. The handles and subclassed controls set in OnInitDialog must exist before any
 * of the update methods run.
 */
#include "ui/rgn_dlg_main_vpn.h"
#include "client/messages.h"
#include "connection/proxy_manager.h"
#include "connection/vpn.h"
#include "foundation/ansi_text.h"
#include "model/data_manager.h"
#include "resources/main_window_resource_ids.h"
#include "ui/click_zone.h"
#include "ui/control_layout.h"
#include "ui/kit/png_resource.h"
#include "ui/kv_shared_objects.h"
#include "ui/live_facade.h"

namespace {

constexpr int kLinkZone = 2;

// The state is carried along with the text because LookOf may replace it: an unknown value comes
// back as Connected.
struct StateLook {
    ProxyState shown;
    std::wstring text;
};

// The state shown and its text; anything unknown reads as connected, on the port the
// agent serves.
StateLook LookOf(ProxyState state, const std::string& port) {
    switch (state) {
    case Idle: return {Idle, L"未連接"};
    case CheckFailed: return {CheckFailed, L"檢測失敗，請切換線路"};
    case Connecting: return {Connecting, L"連接中..."};
    case Checking: return {Checking, L"正在檢測服務器可用性..."};
    // The port appears only in this text, so port "1080" makes it end in ":1080]".
    default: return {Connected, L"代理端口[127.0.0.1:" + AnsiToWide(port) + L"]"};
    }
}

ProxyState CurrentProxyState() {
    VPN* vpn = LiveFacade();
    return vpn ? vpn->GetProxyState() : Idle;
}

}  // namespace

CRgnDlgMainVPN::CRgnDlgMainVPN(HWND parent) : CChildDlgRgnBase(IDD_MAIN_VPN_PANEL, parent) {
    selectedModeImage.Reset(kit::LoadBitmapResource(IDB_MODE_SELECTED));
    unselectedModeImage.Reset(kit::LoadBitmapResource(IDB_MODE_UNSELECTED));
    arrowImage.Reset(kit::LoadBitmapResource(IDB_PANEL_ARROW));
}

BOOL CRgnDlgMainVPN::OnInitDialog() {
    // Subclassing gives the marks and names the hand cursor and SetImage of CStaticKv. No click
    // message is set on them here, so their clicks are handled as STN_CLICKED in OnCommand.
    pacImage.SubclassDlgItem(IDC_VPN_PAC_MARK, hwnd);
    globalImage.SubclassDlgItem(IDC_VPN_GLOBAL_MARK, hwnd);
    pacText.SubclassDlgItem(IDC_VPN_PAC_TEXT, hwnd);
    globalText.SubclassDlgItem(IDC_VPN_GLOBAL_TEXT, hwnd);
    stateText = GetDlgItem(IDC_VPN_STATE);
    serverName = GetDlgItem(IDC_VPN_SERVER);
    return CChildDlgRgnBase::OnInitDialog();
}

void CRgnDlgMainVPN::InitControls() {
    PlaceTexts(hwnd, {
        {IDC_VPN_STATE_LABEL, L"連接狀態", FontYaHei100, 18, 16, 62, 20},
        {IDC_VPN_SERVER_LABEL, L"VPN服務器", FontYaHei100, 18, 64, 80, 20},
        {IDC_VPN_MODE_LABEL, L"代理模式", FontYaHei100, 18, 112, 80, 20},
        {IDC_VPN_STATE, L"未連接", FontYaHei100, 80, 16, 180, 20},
        {IDC_VPN_SERVER, nullptr, FontYaHei100, 100, 64, 140, 20},
        {IDC_VPN_PAC_TEXT, L"PAC", FontYaHei100, 159, 112, 37, 20},
        {IDC_VPN_GLOBAL_TEXT, L"全局", FontYaHei100, 227, 112, 37, 20},
    });
    SetControlPicture(hwnd, IDC_VPN_ARROW, arrowImage);
    PlaceControl(hwnd, IDC_VPN_ARROW, 252, 68);
    PlaceControl(hwnd, IDC_VPN_PAC_MARK, 142, 114);
    PlaceControl(hwnd, IDC_VPN_GLOBAL_MARK, 210, 114);
    // Neither mark has a picture until this call, which needs the two mode bitmaps loaded by the
    // constructor.
    UpdateModeImages();
}

void CRgnDlgMainVPN::RefreshData() {
    UpdateStateText();
    UpdateServerName();
    UpdateModeImages();
}

void CRgnDlgMainVPN::UpdateStateText() {
    VPN* vpn = LiveFacade();
    // Without a facade the state is Idle, whose text does not use the port, so the empty string is
    // never displayed.
    const StateLook look = LookOf(CurrentProxyState(), vpn ? vpn->GetLocalPort() : std::string());
    // Both parts are compared: a new port while still Connected changes only the text and must be
    // written. LookOf never returns kStateUnset, so the first call always gets past this test.
    if (look.shown == panelState && look.text == shownStateText) return;
    panelState = look.shown;
    shownStateText = look.text;
    SetWindowTextW(stateText, look.text.c_str());
}

void CRgnDlgMainVPN::UpdateServerName() {
    VPN* vpn = LiveFacade();
    // Stays empty without a facade, without a chosen group or when the list lacks that id; the
    // write below then clears an older name.
    std::wstring name;
    if (vpn) {
        const std::string id = vpn->GetChosenGroupId();
        ServerGroupA group;
        if (!id.empty() && vpn->GetServerList().FindGroup(id, group))
            name = AnsiToWide(group.GetGroupName());
    }
    SetWindowTextW(serverName, name.c_str());
}

void CRgnDlgMainVPN::UpdateModeImages() {
    VPN* vpn = LiveFacade();
    // Any mode other than PacModeGlobal counts as rule mode, so exactly one of the two marks is
    // drawn as selected.
    const bool rule = !vpn || vpn->GetPacMode() != PacModeGlobal;
    pacImage.SetImage(rule ? selectedModeImage : unselectedModeImage);
    globalImage.SetImage(rule ? unselectedModeImage : selectedModeImage);
}

void CRgnDlgMainVPN::OnModeClicked(uint8_t mode) {
    VPN* vpn = LiveFacade();
    // Clicking the mode already in use does not call SetPacMode again.
    if (vpn && vpn->GetPacMode() != mode) vpn->SetPacMode(mode);
    // Redrawn from the mode the facade reports, not from the one clicked, so without a facade a
    // click on global still leaves the PAC mark selected.
    UpdateModeImages();
}

void CRgnDlgMainVPN::ShowPanel(bool show) {
    CChildDlgRgnBase::ShowPanel(show);
    // A disabled window gets no mouse input, so after ShowPanel(false) these four send no
    // STN_CLICKED until the panel is shown again.
    for (int id : {IDC_VPN_PAC_MARK, IDC_VPN_GLOBAL_MARK, IDC_VPN_PAC_TEXT, IDC_VPN_GLOBAL_TEXT})
        EnableWindow(GetDlgItem(id), show);
}

void CRgnDlgMainVPN::OnCtlColorHook(HDC dc, HWND control, UINT) {
    switch (GetDlgCtrlID(control)) {
    case IDC_VPN_STATE_LABEL:
    case IDC_VPN_SERVER_LABEL:
    case IDC_VPN_MODE_LABEL:
        SetTextColor(dc, RGB(0x1A, 0x1A, 0x1A));
        break;
    case IDC_VPN_SERVER:
    case IDC_VPN_PAC_TEXT:
    case IDC_VPN_GLOBAL_TEXT:
        SetTextColor(dc, RGB(0x77, 0x82, 0x99));
        break;
    case IDC_VPN_STATE:
        // The colour follows the live state, not panelState, so it is decided at each repaint
        // independently of the text last written.
        switch (CurrentProxyState()) {
        case Idle: SetTextColor(dc, RGB(0x77, 0x82, 0x99)); break;
        case CheckFailed: SetTextColor(dc, RGB(0xFF, 0x00, 0x00)); break;
        case Connecting:
        case Checking: SetTextColor(dc, RGB(0xDB, 0xA0, 0x00)); break;
        case Connected: SetTextColor(dc, RGB(0x19, 0xB4, 0x1A)); break;
        default: break;
        }
        break;
    default:
        break;
    }
}

bool CRgnDlgMainVPN::OnCommand(WPARAM wParam, LPARAM) {
    // STN_CLICKED is 0, the same code that menu items and button clicks carry, so the control ids
    // below are what really select the mode clicks.
    if (HIWORD(wParam) != STN_CLICKED) return false;
    switch (LOWORD(wParam)) {
    case IDC_VPN_PAC_MARK:
    case IDC_VPN_PAC_TEXT:
        OnModeClicked(PacModeRule);
        return true;
    case IDC_VPN_GLOBAL_MARK:
    case IDC_VPN_GLOBAL_TEXT:
        OnModeClicked(PacModeGlobal);
        return true;
    default:
        return false;
    }
}

bool CRgnDlgMainVPN::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Signed on purpose: a point above the client area has a negative y.
    const int y = static_cast<short>(HIWORD(lParam));
    if (message == WM_LBUTTONDOWN && PressOnLinkRow(y, kLinkZone, shown, clickZone)) {
        result = 0;  // the server row is a link: the press does not drag the window
        return true;
    }
    if (message == WM_LBUTTONUP) {
        // The link message needs a press on the row first; a release alone posts nothing unless
        // ReleaseCompletesLink accepts it with the stored clickZone.
        if (ReleaseCompletesLink(y, kLinkZone, shown, clickZone)) Post(WM_VPN_PANEL_LINK, 0, 0);
        return false;
    }
    return CChildDlgRgnBase::OnMessage(message, wParam, lParam, result);
}
