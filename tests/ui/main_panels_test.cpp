// The main window's panels on the real main window and facade: their controls, the click
// zones of the connection and account panels, the mode marks and the account figures.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "client/messages.h"
#include "connection/proxy_manager.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/url_config.h"
#include "model/vpn_config.h"
#include "resources/main_window_resource_ids.h"
#include "tests/ui/facade_window_test_support.h"
#include "ui/dlg_main.h"

namespace {

// Builds a new main window for each test from the fixture's stored data, gives it data, clicks or
// keys, and reads the child controls back: place, text, font, colour, picture and visibility.
// Panels report presses by posting messages to the main window, and the tests take these off the
// queue to see what was asked for. Where a test posts a message itself, it has to pump the queue
// before it reads the controls. The purchase switch outlives the window, so the fixture turns it
// off on both sides of a test.
constexpr COLORREF kDark = RGB(0x1A, 0x1A, 0x1A);
constexpr COLORREF kGreyText = RGB(0x77, 0x82, 0x99);




class MainPanelsTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // Off before the window is created, so a test starts with the buy link hidden and turns
        // purchasing on itself.
        SetPurchaseEnabled(false);
        std::vector<ServerGroupA> groups{Group("g1", "香港 01", "0", true)};
        // A failed assertion here ends SetUp early and the test body is skipped, so the window
        // handles below are not used unset.
        ASSERT_TRUE(vpn->DataManagerForTesting()->SetServerList(groups));
        vpn->DataManagerForTesting()->SetSelectedGroupId("g1");
        main = std::make_unique<CDlgMain>(vpn->CatalogueStore(), vpn->CatalogueTasks());
        ASSERT_TRUE(main->Create(nullptr));
        main->SetTarget(loginWindow.handle());
        w = main->GetSafeHwnd();
        vpnPanel = main->vpnPanel->GetSafeHwnd();
        userPanel = main->userPanel->GetSafeHwnd();
    }
    // Also runs after a failed SetUp, when main may still be null; reset accepts that. The window
    // was built on vpn's catalogue store and tasks, so it goes before the base fixture is torn
    // down.
    void TearDown() override {
        main.reset();
        FacadeTest::TearDown();
        SetPurchaseEnabled(false);
    }
    // A press and a release on a panel, in its client coordinates; what its owner got.
    std::vector<UINT> PressAndRelease(HWND panel, int pressY, int releaseY) {
        // Sent straight to the panel, so a child control under the point does not intercept it.
        // The handlers have finished when each send returns, so what they posted is already queued
        // for the loop below.
        SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(140, pressY));
        SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(140, releaseY));
        std::vector<UINT> got;
        MSG msg;
        // The result is grouped in this order of ids, not in order of arrival. The inner loop
        // takes repeats too, so a message posted twice gives two entries and fails the comparison,
        // and none is left for the next case.
        for (UINT id : {static_cast<UINT>(WM_NCLBUTTONDOWN), WM_VPN_PANEL_LINK, WM_USER_PANEL_BUY})
            while (TakePosted(w, id, &msg)) got.push_back(id);
        return got;
    }
    // Only the limit and the traffic vary; the expiry stays fixed so the tests can compare it as
    // text. A failed assertion here leaves this helper only, and the calling test carries on.
    void StoreUser(const std::string& limit, int64_t available) {
        User user;
        user.SetUserName("7654321");
        user.SetPlanName("流量套餐");
        user.SetLimitExpiration(limit);
        user.SetExpiration("2030-01-02 03:04:05");
        user.SetAvailable(available);
        user.SetValid(true);
        ASSERT_TRUE(vpn->DataManagerForTesting()->SetUser(user));
    }

    std::unique_ptr<CDlgMain> main;
    // Plain handles to windows that main owns; they are dead once main is reset.
    HWND w = nullptr;
    HWND vpnPanel = nullptr;
    HWND userPanel = nullptr;
};

TEST_F(MainPanelsTest, ConnectionPanelShowsItsRowsInPlace) {
    // Brings the stored group's name into the server row before the rows are read.
    main->RefreshData();
    struct Control {
        int id;
        // Left, top, right and bottom in the panel's client area. Rows start 48 apart (16, 64,
        // 112) and are 20 high; a picture is centred in its row, as the PAC mark at 114 to 130 in
        // the row 112 to 132.
        RECT at;
        const wchar_t* text;
        COLORREF colour;
    } controls[] = {
        {IDC_VPN_STATE_LABEL, {18, 16, 80, 36}, L"連接狀態", kDark},
        {IDC_VPN_SERVER_LABEL, {18, 64, 98, 84}, L"VPN服務器", kDark},
        {IDC_VPN_MODE_LABEL, {18, 112, 98, 132}, L"代理模式", kDark},
        {IDC_VPN_STATE, {80, 16, 260, 36}, L"未連接", kGreyText},
        {IDC_VPN_SERVER, {100, 64, 240, 84}, L"香港 01", kGreyText},
        {IDC_VPN_ARROW, {252, 68, 258, 80}, nullptr, CLR_INVALID},
        {IDC_VPN_PAC_MARK, {142, 114, 158, 130}, nullptr, CLR_INVALID},
        {IDC_VPN_PAC_TEXT, {159, 112, 196, 132}, L"PAC", kGreyText},
        {IDC_VPN_GLOBAL_MARK, {210, 114, 226, 130}, nullptr, CLR_INVALID},
        {IDC_VPN_GLOBAL_TEXT, {227, 112, 264, 132}, L"全局", kGreyText},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        HWND control = GetDlgItem(vpnPanel, c.id);
        ExpectPlace(vpnPanel, control, c.at);
        // A null text marks a picture control: only its place is checked, and its CLR_INVALID is a
        // filler that is not compared.
        if (c.text) {
            EXPECT_EQ(Text(control), c.text);
            EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), FontYaHei100.Get());
            EXPECT_EQ(ColourOf(vpnPanel, control), c.colour);
        }
    }
    // No group chosen, or one no longer listed: no name.
    vpn->DataManagerForTesting()->SetSelectedGroupId("gone");
    // "gone" matches no listed group, so the name shown before must be cleared, not left standing.
    main->vpnPanel->UpdateServerName();
    EXPECT_EQ(Text(GetDlgItem(vpnPanel, IDC_VPN_SERVER)), L"");
}

TEST_F(MainPanelsTest, ServerAndBuyRowsAreLinksTheOtherRowsDragTheWindow) {
    // The server row takes 50 to 100, both ends included; 49 and 101 already belong to its
    // neighbours. A press in it posts nothing until a release in the same row, while a press in
    // another row posts the drag at once, wherever the release falls.
    struct Case {
        int press, release;
        std::vector<UINT> vpnGets;
    } vpnCases[] = {
        {70, 75, {WM_VPN_PANEL_LINK}},          // the server row, pressed and released
        {50, 100, {WM_VPN_PANEL_LINK}},         // its edges
        {70, 120, {}},                          // released in another row: nothing
        {20, 20, {WM_NCLBUTTONDOWN}},           // the state row drags
        {120, 120, {WM_NCLBUTTONDOWN}},         // the mode row drags
        {49, 101, {WM_NCLBUTTONDOWN}},          // rows 1 and 3
    };
    for (const Case& c : vpnCases) {
        SCOPED_TRACE(std::to_string(c.press) + " -> " + std::to_string(c.release));
        EXPECT_EQ(PressAndRelease(vpnPanel, c.press, c.release), c.vpnGets);
    }
    // Hidden (the expiry panel over the window), the link neither opens nor holds a press.
    main->vpnPanel->ShowPanel(false);
    // The same point gives the link while the panel is shown, so the drag here comes from hiding
    // alone.
    EXPECT_EQ(PressAndRelease(vpnPanel, 70, 70), std::vector<UINT>{WM_NCLBUTTONDOWN});
    // Hiding must also disable the child controls, or the mode could still be changed by a click.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(vpnPanel, IDC_VPN_GLOBAL_TEXT)));
    main->vpnPanel->ShowPanel(true);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(vpnPanel, IDC_VPN_GLOBAL_TEXT)));

    // The account panel's lowest row buys only while purchasing is on; it never drags.
    struct UserCase {
        bool purchase;
        int press, release;
        std::vector<UINT> gets;
    } userCases[] = {
        {true, 120, 130, {WM_USER_PANEL_BUY}},
        {false, 120, 130, {}},
        {true, 70, 70, {WM_NCLBUTTONDOWN}},
        {true, 20, 120, {WM_NCLBUTTONDOWN}},
    };
    for (const UserCase& c : userCases) {
        SCOPED_TRACE(std::to_string(c.purchase) + " " + std::to_string(c.press));
        // No start-up message follows, so the click zone has to go by the switch as it is at the
        // click. In the last case the press at 20 decides: releasing at 120, in the buy row, does
        // not buy.
        SetPurchaseEnabled(c.purchase);
        EXPECT_EQ(PressAndRelease(userPanel, c.press, c.release), c.gets);
    }
}

TEST_F(MainPanelsTest, ModeMarksFollowTheModeAndAClickOnlyChangesTheStoredMode) {
    // Marks are compared by bitmap handle, not by pixels, so the panel has to reuse these two
    // images.
    HBITMAP on = main->vpnPanel->selectedModeImage, off = main->vpnPanel->unselectedModeImage;
    // Reads both pictures afresh at each call, as the PAC mark first and the global mark second.
    auto marks = [&] {
        return std::make_pair(ImageOf(GetDlgItem(vpnPanel, IDC_VPN_PAC_MARK)),
                              ImageOf(GetDlgItem(vpnPanel, IDC_VPN_GLOBAL_MARK)));
    };
    // Before any click the mode is PAC.
    EXPECT_EQ(marks(), std::make_pair(on, off));
    struct Case {
        int control;
        uint8_t mode;
    } cases[] = {
        {IDC_VPN_GLOBAL_TEXT, PacModeGlobal}, {IDC_VPN_GLOBAL_MARK, PacModeGlobal},
        {IDC_VPN_PAC_MARK, PacModeRule},      {IDC_VPN_GLOBAL_MARK, PacModeGlobal},
        {IDC_VPN_PAC_TEXT, PacModeRule},
    };
    // Order matters, as each click starts from the mode the one before left. The second case
    // clicks global while it is already set, and the mode must stay, not toggle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ClickControl(vpnPanel, c.control);
        EXPECT_EQ(vpn->ProxyManagerForTesting()->GetPacMode(), c.mode);
        EXPECT_EQ(marks(), c.mode == PacModeRule ? std::make_pair(on, off) : std::make_pair(off, on));
        // Choosing a mode must not start a connection.
        EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
    }
    // Changed elsewhere: the login window's mode-picture message redraws the marks.
    vpn->ProxyManagerForTesting()->SetPacMode(PacModeGlobal);
    // The last click left PAC set, so the marks really have to swap here.
    main->vpnPanel->UpdateModeImages();
    EXPECT_EQ(marks(), std::make_pair(off, on));
}

TEST_F(MainPanelsTest, AccountPanelShowsThePlanAndItsEndOrTheWholeTrafficLeft) {
    const int64_t kMiB = 1048576;
    // A limit of "0" shows traffic; "1" and an empty limit show the expiry. Bytes are rounded down
    // to whole MiB, so 1048575 reads 0M, yet it stays green: red goes by zero bytes, not by the
    // text. 2^32 bytes plus 5 MiB is 4096 + 5 = 4101M, which a 32-bit cut would turn into 5M.
    struct Case {
        const char* limit;
        int64_t available;
        const wchar_t* label;
        const wchar_t* value;
        COLORREF colour;
    } cases[] = {
        {"0", kMiB - 1, L"剩余流量", L"0M", kGreen},
        {"0", kMiB, L"剩余流量", L"1M", kGreen},
        {"0", 0, L"剩余流量", L"0M", RGB(0xFF, 0x00, 0x00)},
        {"0", int64_t{3} << 30, L"剩余流量", L"3072M", kGreen},          // beyond 2 GiB
        {"0", (int64_t{1} << 32) + 5 * kMiB, L"剩余流量", L"4101M", kGreen},  // low 32 bits: 5M
        {"1", 0, L"有效期至", L"2030-01-02 03:04:05", kGreen},
        {"", 0, L"有效期至", L"2030-01-02 03:04:05", kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " " + std::to_string(c.available));
        StoreUser(c.limit, c.available);
        PostMessageW(w, WM_STARTUP_DONE, 0, 0);
        // The message is only queued until this runs; without it the controls would still show the
        // previous case.
        PumpPending();
        EXPECT_EQ(Text(GetDlgItem(userPanel, IDC_USER_PLAN)), L"流量套餐");
        EXPECT_EQ(Text(GetDlgItem(userPanel, IDC_USER_VALUE_LABEL)), c.label);
        EXPECT_EQ(Text(GetDlgItem(userPanel, IDC_USER_VALUE)), c.value);
        EXPECT_EQ(ColourOf(userPanel, GetDlgItem(userPanel, IDC_USER_VALUE)), c.colour);
        EXPECT_EQ(ColourOf(userPanel, GetDlgItem(userPanel, IDC_USER_PLAN)), kGreyText);
    }
    // A balance below zero must not show a minus figure.
    EXPECT_EQ(CRgnDlgMainUser::TrafficLeftText(-1), L"0M");
    EXPECT_EQ(ChildRect(userPanel, GetDlgItem(userPanel, IDC_USER_VALUE)).left, 100);
    EXPECT_EQ(ChildRect(userPanel, GetDlgItem(userPanel, IDC_USER_VALUE)).top, 64);
}

TEST_F(MainPanelsTest, BuyLinkAppearsAtStartUpOnlyWithPurchasingOn) {
    HWND link = GetDlgItem(userPanel, IDC_USER_BUY);
    HWND arrow = GetDlgItem(userPanel, IDC_USER_ARROW);
    EXPECT_FALSE(Shown(link));
    SetPurchaseEnabled(true);
    EXPECT_FALSE(Shown(link)) << "the switch is applied at start-up only";
    // On first, then off, so the second pass proves that a link already shown is hidden again.
    // Place and text are checked in both passes, as hiding must not change them.
    for (bool purchase : {true, false}) {
        SetPurchaseEnabled(purchase);
        PostMessageW(w, WM_STARTUP_DONE, 0, 0);
        PumpPending();
        EXPECT_EQ(Shown(link), purchase);
        EXPECT_EQ(Shown(arrow), purchase);
        EXPECT_EQ(ChildRect(userPanel, link).left, 18);
        EXPECT_EQ(ChildRect(userPanel, link).top, 112);
        EXPECT_EQ(ChildRect(userPanel, arrow).left, 252);
        EXPECT_EQ(Text(link), L"購買套餐");
    }
}

TEST_F(MainPanelsTest, BrowserPanelShowsFiveBrowsersInARow) {
    HWND panel = main->browserPanel->GetSafeHwnd();
    struct Browser {
        int picture, label;
        const wchar_t* name;
        // Given for each name, as names differ in width under equal pictures: "Chrome" starts
        // level with its picture at 19, while the short "IE" starts at 89 under a picture that
        // spans 70 to 110.
        int labelX;
    } browsers[] = {
        {IDC_BROWSER_CHROME, IDC_BROWSER_CHROME_NAME, L"Chrome", 19},
        {IDC_BROWSER_IE, IDC_BROWSER_IE_NAME, L"IE", 89},
        {IDC_BROWSER_QQ, IDC_BROWSER_QQ_NAME, L"QQ", 131},
        {IDC_BROWSER_2345, IDC_BROWSER_2345_NAME, L"2345", 179},
        {IDC_BROWSER_360, IDC_BROWSER_360_NAME, L"360", 234},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const RECT picture = ChildRect(panel, GetDlgItem(panel, browsers[i].picture));
        // Pictures 40 wide at a step of 51 leave gaps of 11; the last starts at 19 + 204 = 223.
        EXPECT_EQ(picture.left, 19 + 51 * i);
        EXPECT_EQ(picture.top, 14);
        EXPECT_EQ(picture.right - picture.left, 40);
        EXPECT_EQ(picture.bottom - picture.top, 40);
        HWND label = GetDlgItem(panel, browsers[i].label);
        EXPECT_EQ(Text(label), browsers[i].name);
        EXPECT_EQ(ChildRect(panel, label).left, browsers[i].labelX);
        EXPECT_EQ(ChildRect(panel, label).top, 55);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), FontYaHei80.Get());
        EXPECT_EQ(ColourOf(panel, label), kGreyText);
    }
    // Nothing on it takes a press: it drags the window.
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
    MSG drag;
    EXPECT_TRUE(TakePosted(w, WM_NCLBUTTONDOWN, &drag));
}

TEST_F(MainPanelsTest, ExpiryPanelWordingFollowsThePurchaseSwitchAtEachShowing) {
    main->ShowDialog();  // the panel comes over the window on screen
    HWND panel = main->timeupPanel->GetSafeHwnd();
    struct Case {
        bool purchase;
        const wchar_t* first;
        const wchar_t* second;
    } cases[] = {
        {true, L"您的有效時長已到期，請選擇“購買VIP", L"套餐”繼續使用"},
        {false, L"  您的有效時長已到期，請選擇：", L"  “聯系客服“ 獲取購買套餐方式"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.purchase);
        // Set before the panel is shown, since the wording and the buy button are settled at that
        // moment.
        SetPurchaseEnabled(c.purchase);
        main->ShowTimeupPanel(true);
        EXPECT_EQ(Text(GetDlgItem(panel, IDC_TIMEUP_TITLE)), L"服務已到期");
        EXPECT_EQ(Text(GetDlgItem(panel, IDC_TIMEUP_LINE1)), c.first);
        EXPECT_EQ(Text(GetDlgItem(panel, IDC_TIMEUP_LINE2)), c.second);
        EXPECT_EQ(ColourOf(panel, GetDlgItem(panel, IDC_TIMEUP_LINE1)), RGB(0x80, 0x80, 0x80));
        EXPECT_EQ(ChildRect(panel, GetDlgItem(panel, IDC_TIMEUP_CANCEL)).left, 20);
        EXPECT_EQ(ChildRect(panel, GetDlgItem(panel, IDC_TIMEUP_CANCEL)).top, 140);
        EXPECT_EQ(ChildRect(panel, GetDlgItem(panel, IDC_TIMEUP_BUY)).left, 137);
        EXPECT_EQ(Shown(GetDlgItem(panel, IDC_TIMEUP_BUY)), c.purchase);
        // Its buy button posts nothing with purchasing off; cancel always closes.
        ClickControl(panel, IDC_TIMEUP_BUY);
        MSG msg;
        EXPECT_EQ(TakePosted(w, WM_TIMEUP_BUY, &msg), c.purchase);
        ClickControl(panel, IDC_TIMEUP_CANCEL);
        // This also removes the message, so the Escape check below cannot pass on the one cancel
        // posted.
        EXPECT_TRUE(TakePosted(w, WM_TIMEUP_CLOSED, &msg));
        // Escape there cancels too, Enter does nothing.
        MSG escape{GetDlgItem(panel, IDC_TIMEUP_TITLE), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
        kit::PumpMessage(escape);
        EXPECT_TRUE(TakePosted(w, WM_TIMEUP_CLOSED, &msg));
        // Cancel only posts a request. The test took both requests off the queue before the main
        // window could handle them, so the panel stays up until it is hidden by the call below.
        EXPECT_TRUE(Shown(panel));
        main->ShowTimeupPanel(false);
        EXPECT_FALSE(Shown(panel));
    }
}

}  // namespace
