/*
 * Drives the real package and records windows through the Win32 message pump and checks what lands
 * on the screen. A test stores packages or records in the fixture's store, shows a window or calls
 * RefreshData, then clicks controls or posts messages and reads back window texts, rectangles and
 * visibility. Purchases and record requests are observed through the fixture's task object,
 * closing through a counter kept by a hidden owner window. Storing alone is not relied on to
 * repaint, so a changed list is followed by RefreshData or ShowDialog. Posted messages take effect
 * once PumpPending has run, which is why checks on closing come after it.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "client/messages.h"
#include "model/configure.h"
#include "model/url_config.h"
#include "model/vpn_config.h"
#include "tests/ui/catalogue_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dlg_buy_record.h"
#include "ui/dlg_service.h"
#include "ui/kit/window.h"
#include "ui/kv_shared_objects.h"

namespace {

// Price and days are passed as text, as the setters take them, so a test can also supply a day
// count that is no number, such as "x".
Service MakeService(const std::string& id, const std::string& name, const std::string& price, const std::string& days) {
    Service s;
    s.SetSrvId(id);
    s.SetSrvName(name);
    s.SetUnitPrice(price);
    s.SetInitTimeExp(days);
    return s;
}

// Everything is derived from i so that a row on the screen identifies its record: i = 5 gives
// NO1005, 15.00 and 2024-05-15 08:30:00. The day is 10 + i, so i must stay at 21 or below for a
// real date in May.
BuyRecord MakeRecord(int i, const std::string& serviceId) {
    BuyRecord r;
    r.SetOrderNumber("NO" + std::to_string(1000 + i));
    r.SetServiceId(serviceId);
    r.SetPrice(std::to_string(10 + i) + ".00");
    r.SetPayTime("2024-05-" + std::to_string(10 + i) + " 08:30:00");
    return r;
}



// The owner window: counts the WM_SERVICES_CLOSED it receives (the pump dispatches them).
int servicesClosedCount = 0;
// Counting happens during dispatch, so a posted notice is not counted until the queue has been
// pumped. The message still goes on to the default procedure.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SERVICES_CLOSED) ++servicesClosedCount;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs once per test in the same process. From the second test on RegisterClassW fails because the
// class exists already; that result is ignored, as the existing class serves CreateWindowExW just
// as well. The counter is global, so it is reset here to keep one test's closings out of the next.
// The window has no WS_VISIBLE and stays off the screen.
HWND MakeOwner() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CatalogueTestOwner";
    RegisterClassW(&windowClass);
    servicesClosedCount = 0;
    return CreateWindowExW(0, L"CatalogueTestOwner", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// A page number's single digit on the screen: a "1" is a column wide.
constexpr int kDigitInk = 1;

// IsWindowVisible also looks at the parents, so this is false for a control of a hidden dialog,
// whatever the control's own state.
bool Shown(HWND dialog, UINT id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// Gives a test a freshly created package window, with its records window and payment tip, wired to
// the store and tasks of the base fixture and to a counting owner. The dialogs start out not
// shown; a test calls ShowDialog itself.
class CatalogueWindows : public StoreFixture {
protected:
    // The base fixture is set up first. Create must come before GetSafeHwnd is read and before the
    // records window and the tip are used. A failed ASSERT here makes googletest skip the test
    // body, so the tests use w, recordsWindow and paymentTip without checking them again.
    void SetUp() override {
        StoreFixture::SetUp();
        SetPurchaseEnabled(true);
        // A global that moving the window changes, so it gets a known value before the window is
        // created; otherwise the position left by an earlier test would carry over.
        SavedWindowPos = {200, 60};
        owner = MakeOwner();
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(services.Create(nullptr));
        services.SetTarget(owner);
        w = services.GetSafeHwnd();
        ASSERT_NE(services.recordsWindow, nullptr);
        ASSERT_NE(services.paymentTip, nullptr);
        // Replaces the account refresh with a counter, so that paying can be checked without a
        // real request.
        services.paymentTip->refreshAccount = [this] { ++accountRefreshes; };
    }
    // Messages still queued are delivered while the owner exists; destroying it first would drop
    // those addressed to it.
    void TearDown() override {
        PumpPending();
        DestroyWindow(owner);
    }

    // As a person opens the records: the packages on the screen, then their link.
    void OpenRecords() {
        // The link is clicked once its text has really been drawn. An ASSERT in a helper returns
        // from the helper alone, so callers check for themselves that the records window is
        // visible.
        services.ShowDialog();
        ASSERT_GE(WaitForInk(services.recordsLink.GetSafeHwnd(), kTextInk), kTextInk);
        ClickControl(w, CDlgServices::kRecordsLinkId);
    }

    HWND owner = nullptr;
    // Takes pointers to the base fixture's store and tasks; base members are constructed earlier
    // and destroyed later, so both outlive the window.
    CDlgServices services{&store, &tasks};
    HWND w = nullptr;
    int accountRefreshes = 0;
};

// The monthly price is the total scaled to 30 days: 50 for 90 days is 50 / 90 * 30 = 16.67. With
// "x" for days there is no monthly price, yet the row is still listed with its total of 5.00.
TEST_F(CatalogueWindows, ListsPackagesWithNamesAndPrices) {
    ASSERT_TRUE(store.SetServiceList({MakeService("s1", "月付套餐", "18", "30"), MakeService("s2", "季付套餐", "50", "90"),
                                      MakeService("s3", "test", "19.9", "30"), MakeService("s4", "free", "5", "x")}));
    services.ShowDialog();
    ASSERT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(services.rowsShown, 4);
    const wchar_t* names[] = {L"月付套餐", L"季付套餐", L"test", L"free"};
    const wchar_t* monthly[] = {L"￥18.00/月", L"￥16.67/月", L"￥19.90/月", L""};
    const wchar_t* totals[] = {L"￥18.00", L"￥50.00", L"￥19.90", L"￥5.00"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(TextOf(services.nameTexts[r]), names[r]);
        EXPECT_EQ(TextOf(services.monthlyTexts[r]), monthly[r]);
        EXPECT_EQ(TextOf(services.priceLabels[r].GetSafeHwnd()), totals[r]);
        for (int c = 0; c < 5; ++c) EXPECT_TRUE(IsWindowVisible(services.rowControls[c][r])) << r << c;
    }
    for (int r = 4; r < 6; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_FALSE(IsWindowVisible(services.rowControls[c][r])) << r << c;
    RECT row1 = RectOf(services.buyButtons[1].GetSafeHwnd()), frame = RectOf(w);
    EXPECT_EQ(row1.left - frame.left, 228);
    EXPECT_EQ(row1.top - frame.top, 161);
    EXPECT_EQ(frame.bottom - frame.top, 435);

    // Nothing stored: every row hidden, the note and the link stay.
    ASSERT_TRUE(store.SetServiceList({}));
    services.RefreshData();
    EXPECT_EQ(services.rowsShown, 0);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_FALSE(IsWindowVisible(services.rowControls[c][r]));
    EXPECT_TRUE(Shown(w, CDlgServices::kNoteId));
    EXPECT_TRUE(Shown(w, CDlgServices::kRecordsLinkId));

    // Seven stored: six shown, and the window grows to hold the sixth.
    std::vector<Service> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(MakeService("id" + std::to_string(i), "p" + std::to_string(i), "30", "30"));
    ASSERT_TRUE(store.SetServiceList(seven));
    services.RefreshData();
    EXPECT_EQ(services.rowsShown, 6);
    EXPECT_EQ(TextOf(services.nameTexts[5]), L"p5");
    RECT sixth = RectOf(services.buyButtons[5].GetSafeHwnd());
    frame = RectOf(w);
    EXPECT_LE(sixth.bottom, frame.bottom);

    // Without the purchase switch the buy controls are hidden and clicks buy nothing.
    SetPurchaseEnabled(false);
    services.RefreshData();
    EXPECT_TRUE(IsWindowVisible(services.nameTexts[0]));
    EXPECT_FALSE(IsWindowVisible(services.buyButtons[0].GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(services.priceLabels[0].GetSafeHwnd()));
    // Called directly, since a hidden button cannot be relied on to prove anything: the purchase
    // itself has to refuse, not just its control.
    EXPECT_FALSE(services.BuyService(0));
    EXPECT_TRUE(tasks.bought.empty());
}

// Five rows fit the window's usual height; a sixth makes it a row taller, with the same
// margin below the last row, and the shadow still frames the window.
TEST_F(CatalogueWindows, HeightHoldsFiveRowsAndGrowsByARowForTheSixth) {
    // Height goes from 435 to 505, one row of 70, when the sixth row is needed. Seven packages
    // stay at 505 because six rows are the limit, and the closing case of 3 proves that the window
    // shrinks back after having grown.
    struct Case {
        int packages;
        int height;
    } cases[] = {{0, 435}, {1, 435}, {4, 435}, {5, 435}, {6, 505}, {7, 505}, {3, 435}};
    services.ShowDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packages);
        std::vector<Service> list;
        for (int i = 0; i < c.packages; ++i) list.push_back(MakeService("id" + std::to_string(i), "p", "30", "30"));
        ASSERT_TRUE(store.SetServiceList(list));
        services.RefreshData();
        const RECT frame = RectOf(w);
        EXPECT_EQ(services.height, c.height);
        EXPECT_EQ(frame.bottom - frame.top, c.height);
        const RECT shadow = RectOf(services.shadow->GetSafeHwnd());
        // The shadow reaches 10 pixels beyond the window at the left and top but 8 at the right
        // and bottom, so it is 18 larger both ways and has to be resized together with the window.
        EXPECT_EQ(shadow.left, frame.left - 10);
        EXPECT_EQ(shadow.top, frame.top - 10);
        EXPECT_EQ(shadow.right, frame.right + 8);
        EXPECT_EQ(shadow.bottom, frame.bottom + 8);
        // With no rows the index below would be -1.
        if (services.rowsShown > 0) {
            const RECT last = RectOf(services.priceLabels[services.rowsShown - 1].GetSafeHwnd());
            EXPECT_LE(last.bottom, frame.bottom);
            if (services.rowsShown >= 5) {
                // Five rows end at 435 - 29 = 406 and six at 505 - 29 = 476, so the window has to
                // grow by exactly the distance between two rows.
                EXPECT_EQ(frame.bottom - last.bottom, 29);
            }
        }
    }
}

// Follows one window through a purchase that is cancelled and one that is paid. Cancelling returns
// to the packages without telling the owner; paying refreshes account and records, closes the
// window and notifies the owner once.
TEST_F(CatalogueWindows, BuyingDimsUnderThePaymentTipUntilClosedOrPaid) {
    ASSERT_TRUE(store.SetServiceList({MakeService("s1", "a", "18", "30"), MakeService("s2", "b", "50", "90")}));
    services.ShowDialog();
    HWND tip = services.paymentTip->GetSafeHwnd();

    // Control ids run on by row, so adding 4 means the fifth row, while two packages fill rows 0
    // and 1.
    ClickControl(w, CDlgServices::kFirstBuyButtonId + 4);  // a row the list did not fill
    EXPECT_TRUE(tasks.bought.empty());
    EXPECT_FALSE(IsWindowVisible(tip));

    ClickControl(w, CDlgServices::kFirstPriceLabelId + 1);  // the price acts as its buy button
    ASSERT_EQ(tasks.bought, std::vector<std::string>{"s2"});
    EXPECT_TRUE(IsWindowVisible(services.greyOverlay));
    EXPECT_FALSE(IsWindowEnabled(services.closeButton->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(services.buyButtons[0].GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(services.recordsLink.GetSafeHwnd()));
    ASSERT_TRUE(IsWindowVisible(tip));
    RECT t = RectOf(tip), frame = RectOf(w);
    EXPECT_EQ(t.right - t.left, 255);
    EXPECT_EQ(t.bottom - t.top, 193);
    // One pixel of tolerance, because halving odd sums in integers can move a centre by one.
    EXPECT_NEAR((t.left + t.right) / 2, (frame.left + frame.right) / 2, 1);

    // Closing the tip: the window is usable again with the same rows.
    ClickControl(tip, CRgnDlgServiceBuyTip::kCancelId);
    PumpPending();
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_FALSE(IsWindowVisible(services.greyOverlay));
    EXPECT_TRUE(IsWindowEnabled(services.closeButton->GetSafeHwnd()));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(IsWindowVisible(services.buyButtons[1].GetSafeHwnd()));
    // Leaving grey mode must restore the filled rows and not simply show every buy control.
    EXPECT_FALSE(IsWindowVisible(services.buyButtons[2].GetSafeHwnd())) << "unfilled rows stay hidden";
    EXPECT_EQ(servicesClosedCount, 0);

    // Paying: the account and the records are refreshed, the window closes for the main one.
    ClickControl(w, CDlgServices::kFirstBuyButtonId);
    EXPECT_EQ(tasks.bought.back(), "s1");
    ClickControl(tip, CRgnDlgServiceBuyTip::kPaidId);
    PumpPending();
    EXPECT_EQ(accountRefreshes, 1);
    EXPECT_EQ(tasks.recordRequests, 1);
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(IsWindowVisible(services.greyOverlay));
    EXPECT_EQ(servicesClosedCount, 1);
}

// A package list that comes while a payment is under way (the login window refreshes the
// window on it) stays under the grey picture: no buy control shows or buys; the list is
// shown once the payment tip is closed.
TEST_F(CatalogueWindows, AListArrivingDuringAPaymentWaitsForTheTipToClose) {
    ASSERT_TRUE(store.SetServiceList({MakeService("s1", "a", "18", "30"), MakeService("s2", "b", "50", "90")}));
    services.ShowDialog();
    HWND tip = services.paymentTip->GetSafeHwnd();
    ASSERT_TRUE(services.BuyService(0));

    ASSERT_TRUE(store.SetServiceList({MakeService("n1", "x", "10", "30"), MakeService("n2", "y", "20", "30"),
                                      MakeService("n3", "z", "30", "30")}));
    services.RefreshData();
    EXPECT_TRUE(IsWindowVisible(services.greyOverlay));
    EXPECT_TRUE(IsWindowVisible(tip));
    for (int r = 0; r < CDlgServices::kMaxRows; ++r) {
        EXPECT_FALSE(IsWindowVisible(services.buyButtons[r].GetSafeHwnd())) << r;
        EXPECT_FALSE(IsWindowVisible(services.priceLabels[r].GetSafeHwnd())) << r;
    }
    EXPECT_FALSE(IsWindowVisible(services.recordsLink.GetSafeHwnd()));
    // Rows 1 and 2 are filled in the new list, so these clicks are refused because of the payment
    // under way and not for want of a package.
    ClickControl(w, CDlgServices::kFirstBuyButtonId + 1);
    ClickControl(w, CDlgServices::kFirstPriceLabelId + 2);
    EXPECT_FALSE(services.BuyService(0));
    EXPECT_EQ(tasks.bought, std::vector<std::string>{"s1"});

    ClickControl(tip, CRgnDlgServiceBuyTip::kCancelId);
    PumpPending();
    EXPECT_FALSE(IsWindowVisible(services.greyOverlay));
    EXPECT_EQ(services.rowsShown, 3);
    EXPECT_EQ(TextOf(services.nameTexts[2]), L"z");
    for (int r = 0; r < CDlgServices::kMaxRows; ++r)
        EXPECT_EQ(IsWindowVisible(services.buyButtons[r].GetSafeHwnd()) != FALSE, r < 3) << r;
    // Row 2 did not exist in the first list; buying "n3" shows that the buttons now act on the new
    // one.
    ClickControl(w, CDlgServices::kFirstBuyButtonId + 2);
    EXPECT_EQ(tasks.bought.back(), "n3");
    ClickControl(tip, CRgnDlgServiceBuyTip::kCancelId);
    PumpPending();
}

TEST_F(CatalogueWindows, EveryWayOfClosingThePaymentTipEndsGreyMode) {
    ASSERT_TRUE(store.SetServiceList({MakeService("s1", "a", "18", "30")}));
    services.ShowDialog();
    HWND tip = services.paymentTip->GetSafeHwnd();
    // The key message is built by hand and handed to the kit's pump function, so it takes the
    // route of a real key press instead of going straight to the tip's window procedure.
    auto key = [&](WPARAM code) {
        MSG msg{tip, WM_KEYDOWN, code, 0, 0, {}};
        kit::PumpMessage(msg);
    };
    struct Case {
        const char* name;
        std::function<void()> close;
    } cases[] = {
        {"escape", [&] { key(VK_ESCAPE); }},
        {"cancel button", [&] { ClickControl(tip, CRgnDlgServiceBuyTip::kCancelId); }},
        {"paid button", [&] { ClickControl(tip, CRgnDlgServiceBuyTip::kPaidId); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown again for every case, as the paid button closes the package window too; without
        // this a case following it would start from a hidden window.
        services.ShowDialog();
        ASSERT_TRUE(services.BuyService(0));
        ASSERT_TRUE(IsWindowVisible(tip));
        // Enter closes nothing.
        key(VK_RETURN);
        PumpPending();
        EXPECT_TRUE(IsWindowVisible(tip));
        EXPECT_TRUE(IsWindowVisible(services.greyOverlay));

        c.close();
        PumpPending();
        EXPECT_FALSE(IsWindowVisible(tip));
        EXPECT_FALSE(IsWindowVisible(services.greyOverlay));
        EXPECT_TRUE(IsWindowEnabled(services.closeButton->GetSafeHwnd()));
        EXPECT_TRUE(IsWindowEnabled(services.backButton->GetSafeHwnd()));
    }
}

TEST_F(CatalogueWindows, BackButtonAndShadowFollowTheWindow) {
    services.ShowDialog();
    HWND shadow = services.shadow->GetSafeHwnd();
    EXPECT_TRUE(IsWindowVisible(shadow));
    // SWP_NOSIZE and SWP_NOZORDER make Windows ignore the zero size and the null handle, so this
    // is a pure move. The saved position must follow to 300, 90 and the shadow to 290, 80, 10
    // pixels up and left.
    SetWindowPos(w, nullptr, 300, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(SavedWindowPos.x, 300);
    EXPECT_EQ(SavedWindowPos.y, 90);
    EXPECT_EQ(RectOf(shadow).left, 290);
    EXPECT_EQ(RectOf(shadow).top, 80);

    PostMessageW(w, WM_TITLE_BACK, 0, 0);
    PumpPending();
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(IsWindowVisible(shadow));
    EXPECT_EQ(servicesClosedCount, 1);
}

// Twelve records make pages of 5, 5 and 2. Even records use "s1" and odd ones "s2", so
// neighbouring rows must show different package names looked up by service id.
TEST_F(CatalogueWindows, RecordsPageFiveAtATimeWithResolvedNames) {
    ASSERT_TRUE(store.SetServiceList({MakeService("s1", "月付套餐", "18", "30"), MakeService("s2", "年付", "99", "365")}));
    std::vector<BuyRecord> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(MakeRecord(i, i % 2 ? "s2" : "s1"));
    ASSERT_TRUE(store.SetBuyRecords(twelve));
    OpenRecords();

    CDlgRecords& records = *services.recordsWindow;
    HWND rw = records.GetSafeHwnd();
    ASSERT_TRUE(IsWindowVisible(rw));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(records.hasRecords);
    EXPECT_FALSE(IsWindowVisible(records.emptyPicture));
    // In a row, column 0 is the caption of the order number; columns 4 to 7 hold the values: order
    // number, package name, price and time of payment.
    auto value = [&](int row, int column) { return TextOf(records.GetDlgItem(CDlgRecords::kRowIds[row][column])); };
    auto rowShown = [&](int row) {
        for (UINT id : CDlgRecords::kRowIds[row])
            if (!IsWindowVisible(records.GetDlgItem(id))) return false;
        return true;
    };
    // Not the opposite of rowShown: for a row with some controls visible and others hidden both
    // return false, so a half drawn row fails either check.
    auto rowHidden = [&](int row) {
        for (UINT id : CDlgRecords::kRowIds[row])
            if (IsWindowVisible(records.GetDlgItem(id))) return false;
        return true;
    };
    EXPECT_EQ(records.page, 1);
    EXPECT_EQ(TextOf(records.pageLabel), L"1");
    // Both are filled before the window shows, and are on the screen when it does; the
    // number stands on its plate, whose grey shows around it.
    EXPECT_GE(WaitForInk(records.pageLabel, kDigitInk), kDigitInk);
    RECT number{};
    GetWindowRect(records.pageLabel, &number);
    EXPECT_EQ(ScreenPixels(number).front(), RGB(0xF2, 0xF3, 0xF5));
    EXPECT_GE(WaitForInk(records.GetDlgItem(CDlgRecords::kRowIds[0][4]), kTextInk), kTextInk);
    EXPECT_EQ(value(0, 4), L"NO1000");
    EXPECT_EQ(value(0, 5), L"月付套餐");
    EXPECT_EQ(value(1, 5), L"年付");
    EXPECT_EQ(value(0, 6), L"10.00");
    EXPECT_EQ(value(0, 7), L"2024-05-10 08:30:00");
    EXPECT_EQ(TextOf(records.GetDlgItem(CDlgRecords::kRowIds[0][0])), L"訂單號:");

    // What a click must lead to. The first record of a page has index (page - 1) * 5, so page 3
    // starts at index 10, NO1010, and holds the remaining 12 - 10 = 2 rows.
    struct Step { UINT button; int page; int rows; std::wstring first; };
    const Step steps[] = {
        {CDlgRecords::kNextId, 2, 5, L"NO1005"}, {CDlgRecords::kNextId, 3, 2, L"NO1010"},
        {CDlgRecords::kNextId, 3, 2, L"NO1010"},  // past the last page: nothing changes
        {CDlgRecords::kPrevId, 2, 5, L"NO1005"}, {CDlgRecords::kPrevId, 1, 5, L"NO1000"},
        {CDlgRecords::kPrevId, 1, 5, L"NO1000"},
    };
    for (const Step& s : steps) {
        ClickControl(rw, s.button);
        EXPECT_EQ(records.page, s.page);
        EXPECT_EQ(TextOf(records.pageLabel), std::to_wstring(s.page));
        EXPECT_EQ(value(0, 4), s.first);
        for (int r = 0; r < CDlgRecords::kRowsPerPage; ++r)
            EXPECT_TRUE(r < s.rows ? rowShown(r) : rowHidden(r)) << "page " << s.page << " row " << r;
    }

    // Back to the packages; showing the records again starts at page 1.
    ClickControl(rw, CDlgRecords::kNextId);
    PostMessageW(rw, WM_TITLE_BACK, 0, 0);
    PumpPending();
    EXPECT_FALSE(IsWindowVisible(rw));
    EXPECT_FALSE(IsWindowVisible(records.shadow->GetSafeHwnd()));
    EXPECT_TRUE(IsWindowVisible(w));
    records.ShowDialog();
    EXPECT_EQ(records.page, 1);
    EXPECT_GE(WaitForInk(records.pageLabel, kDigitInk), kDigitInk);
    EXPECT_TRUE(IsWindowVisible(records.shadow->GetSafeHwnd()));
    records.HideDialog();
}

// Page 0 stands for an empty list, and neither button may move away from it: not to 1 and not
// below 0. Filling the list afterwards must bring the pages back in the same open window.
TEST_F(CatalogueWindows, RecordsWithoutEntriesShowThePictureAndPageZero) {
    store.ClearBuyRecords();
    CDlgRecords& records = *services.recordsWindow;
    HWND rw = records.GetSafeHwnd();
    OpenRecords();
    EXPECT_FALSE(records.hasRecords);
    EXPECT_TRUE(IsWindowVisible(records.emptyPicture));
    EXPECT_EQ(TextOf(records.pageLabel), L"0");
    EXPECT_GE(WaitForInk(records.pageLabel, kDigitInk), kDigitInk);
    for (UINT button : {CDlgRecords::kNextId, CDlgRecords::kPrevId}) {
        ClickControl(rw, button);
        EXPECT_EQ(records.page, 0);
    }
    for (int r = 0; r < CDlgRecords::kRowsPerPage; ++r)
        for (UINT id : CDlgRecords::kRowIds[r]) EXPECT_FALSE(IsWindowVisible(records.GetDlgItem(id)));

    // Six records: page 2 holds one row; new records return to page 1.
    std::vector<BuyRecord> six;
    // No package is stored under the id "none"; the test looks at paging and visibility here, not
    // at names.
    for (int i = 0; i < 6; ++i) six.push_back(MakeRecord(i, "none"));
    ASSERT_TRUE(store.SetBuyRecords(six));
    records.RefreshData();
    // RefreshData has to have moved the page from 0 to 1 for this click to arrive at 2, where the
    // sixth record fills row 0 and row 1 stays hidden.
    ClickControl(rw, CDlgRecords::kNextId);
    EXPECT_EQ(records.page, 2);
    EXPECT_TRUE(IsWindowVisible(records.GetDlgItem(CDlgRecords::kRowIds[0][4])));
    EXPECT_FALSE(IsWindowVisible(records.GetDlgItem(CDlgRecords::kRowIds[1][4])));
    // The records are the same as before, so it is the refresh itself that returns to page 1.
    records.RefreshData();
    EXPECT_EQ(records.page, 1);
    records.HideDialog();
}

}  // namespace
