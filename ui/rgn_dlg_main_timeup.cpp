/*
 * Lays out the expiry panel and turns its clicks into posted messages. The constructor loads the
 * pictures, OnInitDialog ties the button objects to their controls, and InitControls sets texts,
 * pictures and places according to IsPurchaseEnabled. Clicks enter through OnCommand and leave as
 * WM_TIMEUP_CLOSED or WM_TIMEUP_BUY; the panel does not hide itself.
 */
#include "ui/rgn_dlg_main_timeup.h"
#include "client/messages.h"
#include "model/url_config.h"
#include "resources/main_window_resource_ids.h"
#include "ui/control_layout.h"
#include "ui/kit/png_resource.h"
#include "ui/kv_shared_objects.h"

CRgnDlgMainTimeup::CRgnDlgMainTimeup(HWND parent) : CChildDlgRgnBase(IDD_MAIN_TIMEUP_PANEL, parent) {
    cancelImage.Reset(kit::LoadBitmapResource(IDB_TIMEUP_CANCEL));
    buyImage.Reset(kit::LoadBitmapResource(IDB_TIMEUP_BUY));
}

BOOL CRgnDlgMainTimeup::OnInitDialog() {
    // Both buttons are bound before the base initialization runs, so they are already attached to
    // their controls during it.
    cancelButton.SubclassDlgItem(IDC_TIMEUP_CANCEL, hwnd);
    buyButton.SubclassDlgItem(IDC_TIMEUP_BUY, hwnd);
    return CChildDlgRgnBase::OnInitDialog();
}

void CRgnDlgMainTimeup::InitControls() {
    SetDlgItemTextW(hwnd, IDC_TIMEUP_TITLE, L"服務已到期");
    SetControlFont(hwnd, IDC_TIMEUP_TITLE, FontYaHei130);
    PlaceControl(hwnd, IDC_TIMEUP_TITLE, 25, 18, 210, 30);
    PlaceControl(hwnd, IDC_TIMEUP_LINE1, 25, 65, 210, 20);
    PlaceControl(hwnd, IDC_TIMEUP_LINE2, 25, 105, 210, 20);
    SetControlFont(hwnd, IDC_TIMEUP_LINE1, FontSimSun90);
    SetControlFont(hwnd, IDC_TIMEUP_LINE2, FontSimSun90);
    // Read once, so that the texts and the buy button agree within one run.
    const bool purchase = IsPurchaseEnabled();
    // Each branch writes both lines, since a repeated run would otherwise leave text from the
    // other setting.
    if (purchase) {
        SetDlgItemTextW(hwnd, IDC_TIMEUP_LINE1, L"您的有效時長已到期，請選擇“購買VIP");
        SetDlgItemTextW(hwnd, IDC_TIMEUP_LINE2, L"套餐”繼續使用");
    } else {
        SetDlgItemTextW(hwnd, IDC_TIMEUP_LINE1, L"  您的有效時長已到期，請選擇：");
        SetDlgItemTextW(hwnd, IDC_TIMEUP_LINE2, L"  “聯系客服“ 獲取購買套餐方式");
    }
    cancelButton.SetImage(cancelImage);
    buyButton.SetImage(buyImage);
    PlaceControl(hwnd, IDC_TIMEUP_CANCEL, 20, 140);
    PlaceControl(hwnd, IDC_TIMEUP_BUY, 137, 140);
    ShowControl(hwnd, IDC_TIMEUP_CANCEL, true);
    // Passing false matters too: it hides a button that an earlier run had shown.
    ShowControl(hwnd, IDC_TIMEUP_BUY, purchase);
}

void CRgnDlgMainTimeup::OnCtlColorHook(HDC dc, HWND control, UINT) {
    const int id = GetDlgCtrlID(control);
    if (id == IDC_TIMEUP_LINE1 || id == IDC_TIMEUP_LINE2) SetTextColor(dc, RGB(0x80, 0x80, 0x80));
}

void CRgnDlgMainTimeup::OnCloseClicked() { Post(WM_TIMEUP_CLOSED, 0, 0); }

void CRgnDlgMainTimeup::OnBuyClicked() {
    // Asked again at the click, so a button still on show after purchasing was switched off posts
    // nothing.
    if (IsPurchaseEnabled()) Post(WM_TIMEUP_BUY, 0, 0);
}

bool CRgnDlgMainTimeup::OnCommand(WPARAM wParam, LPARAM) {
    // The buttons are static controls, which report a press as STN_CLICKED in the high word and
    // their id in the low word.
    if (HIWORD(wParam) != STN_CLICKED) return false;
    if (LOWORD(wParam) == IDC_TIMEUP_CANCEL) {
        OnCloseClicked();
        return true;
    }
    if (LOWORD(wParam) == IDC_TIMEUP_BUY) {
        OnBuyClicked();
        return true;
    }
    return false;
}
