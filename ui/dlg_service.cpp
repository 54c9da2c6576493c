/*
 * Shows up to six service packages and starts a purchase when a price is clicked. Packages go from
 * the store through RefreshData and ShowServices to FillRow, while clicks go from OnCommand to
 * BuyService, which hands the package id to the task manager, greys the window and shows the
 * payment tip. The tip's messages come back through OnUserMessage, and LeaveGreyMode undoes the
 * greying. `paying` ties the two paths together: while it is set, a second purchase is refused and
 * a refresh is put off through `refreshDue`.
 */
#include "ui/dlg_service.h"
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include "client/messages.h"
#include "client/vpn_task_manager.h"
#include "foundation/ansi_text.h"
#include "model/data_store.h"
#include "model/url_config.h"
#include "resources/catalogue_resource_ids.h"
#include "resources/ui_resource_ids.h"
#include "ui/catalogue_controls.h"
#include "ui/kv_shared_objects.h"

namespace {

// First index of rowControls, in the order RegisterRowControls fills it. A further column also
// needs the array in the header and the loop in ShowRow widened.
enum Column { kIcons, kNames, kMonthly, kBuyButtons, kPriceLabels };

// Leading decimal digits; 0 when there are none.
int LeadingInteger(const std::string& text) {
    // "30 days" gives 30, and text that does not begin with a digit gives 0, which FillRow treats
    // as no duration.
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Tested before multiplying: the largest value let through is 100000000, and ten times
        // that plus 9 still fits an int.
        if (value > 100000000) break;  // far beyond any duration in days
        value = value * 10 + (c - '0');
    }
    return value;
}

// The pattern must hold exactly one floating-point conversion; the value is passed as the double
// that it expects.
std::wstring Format(const wchar_t* pattern, float value) {
    wchar_t text[64];
    std::swprintf(text, 64, pattern, static_cast<double>(value));
    return text;
}

}  // namespace

CDlgServices::CDlgServices(IDataStore* store, IVpnTaskManager* tasks)
    : CGrayViewDlgBase(kTemplateId), store(store), tasks(tasks), plateBrush(CreateSolidBrush(RGB(0xF0, 0x8A, 0x24))) {
    height = kBaseHeight;
}

BOOL CDlgServices::OnInitDialog() {
    CGrayViewDlgBase::OnInitDialog();
    CreateOwnedWindows();
    return TRUE;
}

// Both windows are given this window's handle, so they cannot be made before the dialog exists.
void CDlgServices::CreateOwnedWindows() {
    paymentTip = std::make_unique<CRgnDlgServiceBuyTip>(hwnd, tasks);
    paymentTip->Create();
    paymentTip->SetTarget(hwnd);

    recordsWindow = std::make_unique<CDlgRecords>(store);
    recordsWindow->Create(nullptr);
    recordsWindow->SetTarget(hwnd);

    CreateShadow(IDR_PNG_SHADOW_SERVICES);
}

void CDlgServices::InitControls() {
    MakeStaticControl(hwnd, kNoteId, SS_LEFT, L"所有套餐在有效期內均無流量限制", 17, 42, 220, 20, FontYaHei105);
    RECT none{0, 0, 0, 0};
    // SS_NOTIFY makes a static control report clicks; without it OnCommand would hear nothing from
    // the link, the plates or the price labels.
    recordsLink.Create(L"STATIC", L"購買記錄", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOTIFY, none, hwnd, kRecordsLinkId);
    SendMessageW(recordsLink.GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei105.Get()), FALSE);
    SetWindowPos(recordsLink.GetSafeHwnd(), nullptr, 247, 42, 70, 20, SWP_NOZORDER);
    AddGreyChild(recordsLink.GetSafeHwnd());

    HMODULE module = GetModuleHandleW(nullptr);
    rowIconImage.Reset(LoadBitmapW(module, MAKEINTRESOURCEW(IDB_SERVICE_ROW_ICON)));
    buyImage.Reset(LoadBitmapW(module, MAKEINTRESOURCEW(IDB_SERVICE_BUY)));
    // The controls of all six rows are made once; later refreshes only fill, show or hide them.
    for (int r = 0; r < kMaxRows; ++r) {
        const int dy = kRowPitch * r;
        rowIcons[r] = MakeStaticControl(hwnd, kRowIconIds[r], SS_BITMAP, L"", 0, 0, 0, 0, nullptr);
        PlacePicture(rowIcons[r], rowIconImage, 20, 91 + dy);
        nameTexts[r] = MakeStaticControl(hwnd, kFirstNameId + r, SS_LEFTNOWORDWRAP | SS_NOPREFIX, L"", 59, 87 + dy,
                                         160, 21, FontYaHei120);
        monthlyTexts[r] = MakeStaticControl(hwnd, kFirstMonthlyId + r, SS_LEFTNOWORDWRAP | SS_NOPREFIX, L"", 59,
                                            109 + dy, 103, 15, FontYaHei90);
        // The buy plate sits under its price label: it must not paint over it.
        buyButtons[r].Create(L"STATIC", L"", WS_CHILD | WS_CLIPSIBLINGS | SS_BITMAP | SS_NOTIFY, none, hwnd,
                             kFirstBuyButtonId + r);
        PlacePicture(buyButtons[r].GetSafeHwnd(), buyImage, 228, 91 + dy);
        // Clipping spares just the siblings higher in the z-order, so the plate goes to the bottom
        // and the label to the top.
        SetWindowPos(buyButtons[r].GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // The label covers the middle of the plate and takes the clicks there, so it reports them
        // as the plate does.
        priceLabels[r].Create(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY, none,
                              hwnd, kFirstPriceLabelId + r);
        SendMessageW(priceLabels[r].GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei120.Get()), FALSE);
        SetWindowPos(priceLabels[r].GetSafeHwnd(), HWND_TOP, 232, 96 + dy, 66, 30, 0);
        AddGreyChild(priceLabels[r].GetSafeHwnd());
        AddGreyChild(buyButtons[r].GetSafeHwnd());
    }
    // Comes last because it copies the handles, which must exist by then.
    RegisterRowControls();
}

// Gathers the handles in one table so that ShowRow can treat a row as a loop over columns. A
// control made anew would need this run again.
void CDlgServices::RegisterRowControls() {
    for (int r = 0; r < kMaxRows; ++r) {
        rowControls[kIcons][r] = rowIcons[r];
        rowControls[kNames][r] = nameTexts[r];
        rowControls[kMonthly][r] = monthlyTexts[r];
        rowControls[kBuyButtons][r] = buyButtons[r].GetSafeHwnd();
        rowControls[kPriceLabels][r] = priceLabels[r].GetSafeHwnd();
    }
}

void CDlgServices::ShowDialog() {
    PlaceShadow(true);
    RefreshData();  // first: the height follows the rows
    // ShowServices lays out only a visible window, so a height changed while hidden is applied
    // here.
    Relayout();
    ApplyShowCommand(SW_SHOWNORMAL);
    RaiseOnScreen();
}

void CDlgServices::RefreshData() {
    // Under the grey picture the rows would come back, buy buttons and all, and take
    // clicks: the list waits for the payment tip to close.
    if (paying) {
        // However many lists arrive during a payment, one refresh follows, and it reads the
        // store's list of that moment.
        refreshDue = true;
        return;
    }
    ServiceList list = store->GetServiceList();
    ShowServices(list.GetServices());
}

void CDlgServices::ShowServices(const std::vector<Service>& services) {
    // Packages after the sixth are not shown; with fewer than six, the remaining rows are hidden.
    rowsShown = static_cast<int>(std::min<size_t>(services.size(), kMaxRows));
    for (int r = 0; r < rowsShown; ++r) FillRow(services[static_cast<size_t>(r)], r);
    for (int r = rowsShown; r < kMaxRows; ++r) ShowRow(r, false);
    const int newHeight = HeightForRows(rowsShown);
    if (newHeight != height) {
        height = newHeight;
        if (IsWindowVisible(hwnd)) Relayout();
    }
}

// Five rows fit the usual height; the sixth lies below its bottom edge, and the window
// grows by a row to hold it with the same margin below (its shadow grows with it).
int CDlgServices::HeightForRows(int rows) {
    // Up to five rows give 435, six give 435 + 70 = 505.
    return kBaseHeight + kRowPitch * std::max(0, rows - kRowsInBaseHeight);
}

// Hiding covers the whole row, but showing leaves out the buy plate and price label when purchases
// are not enabled.
void CDlgServices::ShowRow(int row, bool show) {
    const bool purchase = IsPurchaseEnabled();
    for (int c = 0; c < 5; ++c) {
        const bool buyControl = c == kBuyButtons || c == kPriceLabels;
        ShowWindow(rowControls[c][row], show && (purchase || !buyControl) ? SW_SHOW : SW_HIDE);
    }
}

void CDlgServices::FillRow(const Service& service, int row) {
    ShowRow(row, true);
    SetWindowTextW(nameTexts[row], AnsiToWide(service.GetSrvName()).c_str());
    // A price of 45 for 90 days is shown as 45 / 90 * 30 = 15.00 a month, with 45.00 on the plate.
    const float days = static_cast<float>(LeadingInteger(service.GetInitTimeExp()));
    const float price = std::strtof(service.GetUnitPrice().c_str(), nullptr);
    // A package without a duration has no price per 30 days.
    std::wstring monthly = days > 0 ? Format(L"￥%.2f/月", price / days * 30.0f) : std::wstring();
    SetWindowTextW(monthlyTexts[row], monthly.c_str());
    SetWindowTextW(priceLabels[row].GetSafeHwnd(), Format(L"￥%.2f", price).c_str());
    InvalidateRect(buyButtons[row].GetSafeHwnd(), nullptr, TRUE);
    InvalidateRect(priceLabels[row].GetSafeHwnd(), nullptr, TRUE);
}

// Returns true only when the purchase was handed to the task manager. The click handlers ignore
// the result, so a refused click simply has no effect.
bool CDlgServices::BuyService(int row) {
    if (paying || row < 0 || row >= rowsShown || !IsPurchaseEnabled()) return false;
    // The window keeps no package list, so the row is looked up in the store again; a row the
    // store does not have ends the attempt before anything is greyed.
    ServiceList list = store->GetServiceList();
    Service service;
    if (!list.GetServiceAt(static_cast<uint32_t>(row), service)) return false;
    tasks->BuyService(service.GetSrvId());
    // Set before the greying and the tip, so a refresh from here on waits for LeaveGreyMode.
    paying = true;
    {
        // The block gives the window's DC back before the tip is shown. Without a DC the greying
        // is left out, but the purchase goes on.
        kit::WindowDC dc(hwnd);
        if (dc.Get()) SetGreyMode(dc, true);
    }
    if (paymentTip) {
        paymentTip->CenterOverOwner();
        paymentTip->ShowPanel(true);
    }
    return true;
}

void CDlgServices::LeaveGreyMode() {
    // Must be cleared before the RefreshData below, which would otherwise only put itself off
    // again.
    paying = false;
    {
        kit::WindowDC dc(hwnd);
        if (dc.Get()) {
            SetGreyMode(dc, false);
            // Grey mode showed every row: the empty ones and hidden buy controls go again.
            for (int r = 0; r < kMaxRows; ++r) ShowRow(r, r < rowsShown);
        }
    }
    if (paymentTip) paymentTip->ShowPanel(false);
    if (refreshDue) {
        // Cleared first, so that the flag stands only for lists that come later.
        refreshDue = false;
        RefreshData();
    }
}

// Unlike the back button, this hides the window without posting WM_SERVICES_CLOSED.
void CDlgServices::OnRecordsLink() {
    if (recordsWindow) recordsWindow->ShowDialog();
    HideDialog();
}

void CDlgServices::OnBackButton() {
    HideDialog();
    Post(WM_SERVICES_CLOSED, 0, 0);
}

void CDlgServices::OnUserMessage(MSG* msg) {
    // Messages for other windows can come through here too and are ignored.
    if (msg->hwnd != hwnd) return;
    if (msg->message == WM_PAYMENT_DONE) {
        // Grey mode is left before hiding, so the next showing starts with `paying` clear and any
        // waiting list filled in.
        LeaveGreyMode();
        HideDialog();
        Post(WM_SERVICES_CLOSED, 0, 0);
    } else if (msg->message == WM_PAYMENT_TIP_CLOSED) {
        // The tip was closed without a finished payment: the window stays open and usable.
        LeaveGreyMode();
    }
}

void CDlgServices::OnCtlColorHook(HDC dc, HWND control, UINT) {
    // The id ranges follow one another six at a time: plates from 1043, price labels from 1049,
    // names from 1055, monthly prices from 1061. More than six rows would make them overlap.
    const int id = GetDlgCtrlID(control);
    if (id == static_cast<int>(kNoteId))
        SetTextColor(dc, RGB(0x94, 0x96, 0xA1));
    else if (id == static_cast<int>(kRecordsLinkId))
        SetTextColor(dc, RGB(0x00, 0x00, 0xFF));
    else if (id >= static_cast<int>(kFirstNameId) && id < static_cast<int>(kFirstNameId) + kMaxRows)
        SetTextColor(dc, RGB(0x1A, 0x1A, 0x1A));
    else if (id >= static_cast<int>(kFirstMonthlyId) && id < static_cast<int>(kFirstMonthlyId) + kMaxRows)
        SetTextColor(dc, RGB(0x77, 0x82, 0x99));
    else if (id >= static_cast<int>(kFirstPriceLabelId) && id < static_cast<int>(kFirstPriceLabelId) + kMaxRows)
        SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
}

bool CDlgServices::OnCommand(WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) != STN_CLICKED) return false;
    const UINT id = LOWORD(wParam);
    if (id == kRecordsLinkId) {
        OnRecordsLink();
        return true;
    }
    if (id >= kFirstBuyButtonId && id < kFirstBuyButtonId + kMaxRows) {
        BuyService(static_cast<int>(id - kFirstBuyButtonId));
        return true;
    }
    // The plate and its label lead to the same row: label 1051 gives 1051 - 1049 = 2, as plate
    // 1045 does.
    if (id >= kFirstPriceLabelId && id < kFirstPriceLabelId + kMaxRows) {
        BuyService(static_cast<int>(id - kFirstPriceLabelId));
        return true;
    }
    return false;
}

void CDlgServices::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    kit::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(0xEA, 0xEA, 0xEA)));
    kit::SelectGuard select(dc, pen);
    MoveToEx(dc, 0, 71, nullptr);
    LineTo(dc, 320, 71);
    EndPaint(hwnd, &paint);
}

bool CDlgServices::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_PAINT:
        OnPaint();
        result = 0;
        return true;
    case WM_CTLCOLORSTATIC: {
        // The base class goes first because it fills in `result`; for a price label the brush is
        // then replaced. The brush is a member, as Windows uses it after this returns.
        bool handled = CGrayViewDlgBase::OnMessage(message, wParam, lParam, result);
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        // The total price is printed on its buy plate: its background is the plate's colour
        // (the plate keeps out of the label's area, so a hollow one would show white).
        if (id >= static_cast<int>(kFirstPriceLabelId) && id < static_cast<int>(kFirstPriceLabelId) + kMaxRows)
            result = reinterpret_cast<LRESULT>(plateBrush.Get());
        return handled;
    }
    // The last message a window receives: the tip and the records window, which hold its handle,
    // go now.
    case WM_NCDESTROY:
        paymentTip.reset();
        recordsWindow.reset();
        return CGrayViewDlgBase::OnMessage(message, wParam, lParam, result);
    default:
        return CGrayViewDlgBase::OnMessage(message, wParam, lParam, result);
    }
}
