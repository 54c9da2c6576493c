/*
 * Shows the account's plan and either its expiry or its remaining traffic, and turns a click on
 * the buy row into a posted message. InitControls lays the controls out with the buy link hidden,
 * ApplyPurchaseSwitch then shows or hides it, and RefreshData fills in the values from the live
 * facade. Mouse presses and releases share clickZone, so a click counts only as a press and
 * release pair. The purchase switch is read anew at each use rather than stored.
 */
#include "ui/rgn_dlg_main_user.h"
#include "client/messages.h"
#include "connection/vpn.h"
#include "foundation/ansi_text.h"
#include "model/data_manager.h"
#include "model/url_config.h"
#include "resources/main_window_resource_ids.h"
#include "ui/click_zone.h"
#include "ui/control_layout.h"
#include "ui/kit/png_resource.h"
#include "ui/kv_shared_objects.h"
#include "ui/live_facade.h"

namespace {

constexpr int kBuyZone = 3;
constexpr int64_t kBytesPerMegabyte = 1048576;

}  // namespace

CRgnDlgMainUser::CRgnDlgMainUser(HWND parent) : CChildDlgRgnBase(IDD_MAIN_USER_PANEL, parent) {
    arrowImage.Reset(kit::LoadBitmapResource(IDB_PANEL_ARROW));
}

BOOL CRgnDlgMainUser::OnInitDialog() {
    // Both handles are stored before the base class runs, so they are set whatever its
    // OnInitDialog goes on to call; RefreshData writes through them.
    planName = GetDlgItem(IDC_USER_PLAN);
    planValue = GetDlgItem(IDC_USER_VALUE);
    return CChildDlgRgnBase::OnInitDialog();
}

void CRgnDlgMainUser::InitControls() {
    PlaceTexts(hwnd, {
        {IDC_USER_PLAN_LABEL, L"當前套餐", FontYaHei100, 18, 16, 80, 20},
        {IDC_USER_VALUE_LABEL, nullptr, FontYaHei100, 18, 64, 80, 20},
        {IDC_USER_BUY, L"購買套餐", FontYaHei100, 18, 112, 80, 20},
        {IDC_USER_PLAN, nullptr, FontYaHei100, 100, 16, 160, 20},
        {IDC_USER_VALUE, nullptr, FontYaHei100, 100, 64, 160, 20},
    });
    SetControlPicture(hwnd, IDC_USER_ARROW, arrowImage);
    PlaceControl(hwnd, IDC_USER_ARROW, 252, 112);
    // Hidden until the start-up applies the purchase switch.
    ShowControl(hwnd, IDC_USER_BUY, false);
    ShowControl(hwnd, IDC_USER_ARROW, false);
}

// Works in both directions and can be run again: link and arrow are placed anew and then shown or
// hidden together.
void CRgnDlgMainUser::ApplyPurchaseSwitch() {
    const bool purchase = IsPurchaseEnabled();
    PlaceControl(hwnd, IDC_USER_BUY, 18, 112, 80, 20);
    PlaceControl(hwnd, IDC_USER_ARROW, 252, 112);
    ShowControl(hwnd, IDC_USER_BUY, purchase);
    ShowControl(hwnd, IDC_USER_ARROW, purchase);
    SetControlFont(hwnd, IDC_USER_BUY, FontYaHei100);
}

std::wstring CRgnDlgMainUser::TrafficLeftText(int64_t availableBytes) {
    // Digits by hand: the XP runtime's printf knows no 64-bit "%lld".
    int64_t megabytes = availableBytes > 0 ? availableBytes / kBytesPerMegabyte : 0;
    std::wstring digits;
    // Takes the lowest digit first and inserts it at the front: 12 gives "2", then "12". The body
    // runs once even for zero, which yields "0M" rather than a bare "M".
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + megabytes % 10));
        megabytes /= 10;
    } while (megabytes > 0);
    return digits + L"M";
}

void CRgnDlgMainUser::RefreshData() {
    VPN* vpn = LiveFacade();
    // Without a facade the texts stay as they were.
    if (!vpn) return;
    const User user = vpn->GetUser();
    SetWindowTextW(planName, AnsiToWide(user.GetPlanName()).c_str());
    // Only the exact text "0" selects the traffic view; an empty string takes the expiry branch.
    if (user.GetLimitExpiration() == "0") {
        SetDlgItemTextW(hwnd, IDC_USER_VALUE_LABEL, L"剩余流量");
        SetWindowTextW(planValue, TrafficLeftText(user.GetAvailable()).c_str());
    } else {
        SetDlgItemTextW(hwnd, IDC_USER_VALUE_LABEL, L"有效期至");
        SetWindowTextW(planValue, AnsiToWide(user.GetExpiration()).c_str());
    }
}

void CRgnDlgMainUser::OnCtlColorHook(HDC dc, HWND control, UINT) {
    switch (GetDlgCtrlID(control)) {
    case IDC_USER_PLAN_LABEL:
    case IDC_USER_VALUE_LABEL:
    case IDC_USER_BUY:
        SetTextColor(dc, RGB(0x1A, 0x1A, 0x1A));
        break;
    case IDC_USER_PLAN:
        SetTextColor(dc, RGB(0x77, 0x82, 0x99));
        break;
    case IDC_USER_VALUE: {
        VPN* vpn = LiveFacade();
        // Asked at each colour request, so a repaint picks up a changed service; no facade counts
        // as no service and gives red.
        SetTextColor(dc, vpn && vpn->HasService() ? RGB(0x19, 0xB4, 0x1A) : RGB(0xFF, 0x00, 0x00));
        break;
    }
    default:
        break;
    }
}

bool CRgnDlgMainUser::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The cast to short keeps the sign: 0xFFFB becomes -5, not 65531, for a point above the client
    // area.
    const int y = static_cast<short>(HIWORD(lParam));
    if (message == WM_LBUTTONDOWN && PressOnLinkRow(y, kBuyZone, shown, clickZone)) {
        result = 0;  // the buy row never drags, also while its link is hidden
        return true;
    }
    // With purchasing off, ReleaseCompletesLink is not called and clickZone keeps its value. A
    // release never goes on to the base class here.
    if (message == WM_LBUTTONUP) {
        // Purchasing is asked again right before the post.
        if (IsPurchaseEnabled() && ReleaseCompletesLink(y, kBuyZone, shown, clickZone) && IsPurchaseEnabled())
            Post(WM_USER_PANEL_BUY, 0, 0);
        return false;
    }
    return CChildDlgRgnBase::OnMessage(message, wParam, lParam, result);
}
