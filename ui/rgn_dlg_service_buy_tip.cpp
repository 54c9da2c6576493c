/*
 * Builds a small payment prompt from static controls and reports the user's answer with a posted
 * message. InitControls creates the texts and two picture buttons, whose STN_CLICKED notifications
 * reach OnCommand. Both answers hide the panel before posting, but only the paid one first starts
 * the account refresh and the request for purchase records.
 */
#include "ui/rgn_dlg_service_buy_tip.h"
#include "client/messages.h"
#include "client/vpn_task_manager.h"
#include "connection/vpn.h"
#include "resources/catalogue_resource_ids.h"
#include "ui/catalogue_controls.h"
#include "ui/kv_shared_objects.h"

CRgnDlgServiceBuyTip::CRgnDlgServiceBuyTip(HWND ownerWindow, IVpnTaskManager* tasks)
    : CChildDlgRgnBase(kTemplateId, ownerWindow), owner(ownerWindow), tasks(tasks) {
    fallbackStyle = WS_POPUP;
    SetPlacement(33, 89, 255, 193);
    SetPanelColor(RGB(0xFF, 0xFF, 0xFF));
    // The facade is looked up when the function is called, not when the panel is constructed.
    refreshAccount = [] { xsingleton<VPN>::GetInstance()->StartRefreshUserData(); };
}

void CRgnDlgServiceBuyTip::InitControls() {
    MakeStaticControl(hwnd, kTitleId, SS_LEFT, L"請在新打開的頁面完成支付", 25, 18, 210, 30, FontYaHei130);
    const wchar_t* lines[3] = {L"-支付完成前，請不要關閉此窗口", L"-支付完成後，請根據情況點擊下列按鈕",
                               L"-支付失敗時，可聯系我們的客服"};
    // The lines get consecutive ids from kFirstLineId and sit 27 pixels apart, at y 55, 82 and
    // 109. OnCtlColorHook relies on that id range and on the count of three.
    for (int i = 0; i < 3; ++i)
        MakeStaticControl(hwnd, kFirstLineId + static_cast<UINT>(i), SS_LEFTNOWORDWRAP, lines[i], 25, 55 + 27 * i,
                          210, 20, FontSimSun90);
    HMODULE module = GetModuleHandleW(nullptr);
    cancelImage.Reset(LoadBitmapW(module, MAKEINTRESOURCEW(IDB_BUY_TIP_CLOSE)));
    paidImage.Reset(LoadBitmapW(module, MAKEINTRESOURCEW(IDB_BUY_TIP_PAID)));
    // The buttons start with an empty rectangle; the PlacePicture calls position them and need
    // both the windows and the bitmaps ready.
    RECT none{0, 0, 0, 0};
    cancelButton.Create(L"STATIC", L"", WS_CHILD | SS_BITMAP | SS_NOTIFY, none, hwnd, kCancelId);
    paidButton.Create(L"STATIC", L"", WS_CHILD | SS_BITMAP | SS_NOTIFY, none, hwnd, kPaidId);
    PlacePicture(cancelButton.GetSafeHwnd(), cancelImage, 20, 140);
    PlacePicture(paidButton.GetSafeHwnd(), paidImage, 137, 140);
}

void CRgnDlgServiceBuyTip::OnCtlColorHook(HDC dc, HWND control, UINT) {
    const int id = GetDlgCtrlID(control);
    if (id >= static_cast<int>(kFirstLineId) && id < static_cast<int>(kFirstLineId) + 3)
        SetTextColor(dc, RGB(0x80, 0x80, 0x80));
}

void CRgnDlgServiceBuyTip::CenterOverOwner() {
    RECT ownerRect{}, own{};
    // If either rectangle can't be read, the panel stays where it is.
    if (!GetWindowRect(owner, &ownerRect) || !GetWindowRect(hwnd, &own)) return;
    // Works in screen coordinates: an owner at left 100 and 655 wide with a panel 255 wide gives
    // 100 + 400 / 2 = 300.
    const int w = own.right - own.left, h = own.bottom - own.top;
    SetWindowPos(hwnd, nullptr, ownerRect.left + (ownerRect.right - ownerRect.left - w) / 2,
                 ownerRect.top + (ownerRect.bottom - ownerRect.top - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CRgnDlgServiceBuyTip::OnPaidClicked() {
    // An empty function skips the refresh, while tasks is used unchecked and must not be null.
    if (refreshAccount) refreshAccount();
    tasks->GetBuyRecords();
    Sleep(20);
    ShowPanel(false);
    Post(WM_PAYMENT_DONE, 0, 0);
    Sleep(100);
}

void CRgnDlgServiceBuyTip::OnCloseClicked() {
    ShowPanel(false);
    Post(WM_PAYMENT_TIP_CLOSED, 0, 0);
}

bool CRgnDlgServiceBuyTip::OnCommand(WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) != STN_CLICKED) return false;
    if (LOWORD(wParam) == kPaidId) {
        OnPaidClicked();
        return true;
    }
    if (LOWORD(wParam) == kCancelId) {
        OnCloseClicked();
        return true;
    }
    return false;
}
