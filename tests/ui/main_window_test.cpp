// The main window as the user meets it: a real window over the facade's real store, task
// manager, connection state machine, registry and WinInet; a stand-in login window
// receives what it reports and relays the state changes as the login window does.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "client/messages.h"
#include "connection/proxy_manager.h"
#include "foundation/ansi_text.h"
#include "foundation/registry.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/url_config.h"
#include "model/vpn_config.h"
#include "resources/main_window_resource_ids.h"
#include "tests/ui/facade_window_test_support.h"
#include "ui/dlg_main.h"
#include "ui/kit/window.h"

namespace {

constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr COLORREF kGreyText = RGB(0x77, 0x82, 0x99);
constexpr COLORREF kLinkGreen = RGB(0x86, 0xAF, 0x37);

// The system proxy switch as WinInet leaves it in the registry.
bool SystemProxyOn() {
    Registry registry;
    std::string data;
    DWORD type = 0;
    if (!registry.GetRaw(kInternetSettings, "ProxyEnable", data, type) || data.size() < 4) return false;
    return data[0] != 0;
}




// Whether a timer of the window runs (finding out stops it).
bool TimerWasRunning(HWND window, UINT_PTR id) { return KillTimer(window, id) != 0; }

class MainWindowTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        SetPurchaseEnabled(false);
        std::vector<ServerGroupA> groups{Group("g1", "香港 01", "0", true), Group("g2", "日本 02", "0", true)};
        ASSERT_TRUE(vpn->DataManagerForTesting()->SetServerList(groups));
        vpn->DataManagerForTesting()->SetSelectedGroupId("g1");
        SetService(true);
        main = std::make_unique<CDlgMain>(vpn->CatalogueStore(), vpn->CatalogueTasks());
        ASSERT_TRUE(main->Create(nullptr));
        main->SetTarget(loginWindow.handle());
        w = main->GetSafeHwnd();
        main->RefreshData();  // as showing it does
        // What the login window does with the state messages, the failures and a sign-out.
        loginWindow.onMessage = [this](const PostedMessage& m) {
            if (m.id == WM_PROXY_STATE_CHANGED) main->RefreshConnectState();
            if (m.id == WM_CONNECTION_FAILED) main->OnConnectionFailed(static_cast<uint32_t>(m.w));
            if (m.id == WM_LOGOUT) vpn->OnLoggedOut();
        };
    }
    void TearDown() override {
        loginWindow.onMessage = nullptr;
        main.reset();
        MainWindowHandle = nullptr;
        FacadeTest::TearDown();
        SetPurchaseEnabled(false);
    }

    // An account with time left, or a traffic plan with nothing left.
    void SetService(bool on) {
        User user;
        user.SetUserName("1234567");
        user.SetPlanName("VIP月卡");
        user.SetLimitExpiration(on ? "1" : "0");
        user.SetExpiration("2099-12-31 23:59:59");
        user.SetAvailable(0);
        user.SetValid(true);
        ASSERT_TRUE(vpn->DataManagerForTesting()->SetUser(user));
        ASSERT_EQ(vpn->HasService(), on);
    }
    // The state machine as the agent leaves it: really connected (the system proxy on).
    void Connect() {
        vpn->ProxyManagerForTesting()->Connect(vpn->DataManagerForTesting()->GetServerList().GetGroupsRef()[0].GetServerRef());
        vpn->ProxyManagerForTesting()->SetConnectedState();
        PumpPending();
        ASSERT_TRUE(SystemProxyOn());
        loginWindow.Clear();
    }
    void SetState(ProxyState state) {
        vpn->ProxyManagerForTesting()->state = state;
        main->RefreshConnectState();
    }
    HWND Item(int id) const { return GetDlgItem(w, id); }
    HBITMAP ConnectPicture() const { return ImageOf(main->connectButton.GetSafeHwnd()); }
    bool Grey() const { return Shown(main->greyOverlay); }
    bool TimeupShown() const { return Shown(main->timeupPanel->GetSafeHwnd()); }

    std::unique_ptr<CDlgMain> main;
    HWND w = nullptr;
};

TEST_F(MainWindowTest, ControlsPanelsAndTitleButtonsStandWhereTheLayoutPutsThem) {
    SavedWindowPos = {30, 20};
    main->ShowDialog();
    RECT frame{};
    GetWindowRect(w, &frame);
    EXPECT_EQ(frame.left, 30);
    EXPECT_EQ(frame.top, 20);
    EXPECT_EQ(frame.right - frame.left, 322);
    EXPECT_EQ(frame.bottom - frame.top, 715);

    struct Control {
        int id;
        RECT at;  // right and bottom of -1: the size of its picture, not checked
        const wchar_t* text;
        HFONT font;
        COLORREF colour;  // CLR_INVALID: not a text
    } controls[] = {
        {IDC_MAIN_LOGO, {10, 27, 62, 79}, nullptr, nullptr, CLR_INVALID},
        {IDC_MAIN_PRODUCT, {70, 35, 330, 53}, L"PelmarVPN", FontYaHei110, kGreyText},
        {IDC_MAIN_ACCOUNT, {70, 55, 220, 73}, L"帳號：1234567", FontYaHei110, kGreyText},
        {IDC_MAIN_CONNECTION_HEADING, {10, 103, 110, 118}, L"連接配置", FontYaHei90, kGreyText},
        {IDC_MAIN_ACCOUNT_HEADING, {10, 296, 110, 311}, L"賬戶信息", FontYaHei90, kGreyText},
        {IDC_MAIN_NOTE, {12, 488, 312, 503}, L"說明：該版本只支持浏覽器科學上網，已支持多数浏覽器", FontYaHei90,
         RGB(0xFF, 0xA9, 0x26)},
        {IDC_MAIN_CONNECT, {32, 609, 288, 643}, nullptr, nullptr, CLR_INVALID},
        {IDC_MAIN_CHANGE_PASSWORD, {37, 658, 97, 676}, L"修改密碼", FontYaHei110, kLinkGreen},
        {IDC_MAIN_SUPPORT, {133, 658, 193, 676}, L"聯系客服", FontYaHei110, kLinkGreen},
        {IDC_MAIN_VERSION, {145, 685, 195, 700}, nullptr, FontYaHei90, kGreyText},
        {IDC_MAIN_TIPS, {58, 685, 144, 705}, L"", FontYaHei100, kRed},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        HWND control = Item(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(IsWindowVisible(control));
        ExpectPlace(w, control, c.at);
        if (c.text) {
            EXPECT_EQ(Text(control), c.text);
        }
        if (c.font) {
            EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), c.font);
        }
        if (c.colour != CLR_INVALID) {
            EXPECT_EQ(ColourOf(w, control), c.colour);
        }
    }
    // The switch-account link shares its id with the close button.
    HWND link = main->switchAccountLink.GetSafeHwnd();
    EXPECT_EQ(Text(link), L"切換賬戶");
    EXPECT_EQ(ChildRect(w, link).left, 230);
    EXPECT_EQ(ChildRect(w, link).top, 658);
    EXPECT_EQ(ColourOf(w, link), kLinkGreen);
    EXPECT_EQ(Text(Item(IDC_MAIN_VERSION)), AnsiToWide("V" + Configure::GetInstance()->GetVpnConfig()->GetVersion()));
    EXPECT_FALSE(IsWindowVisible(Item(IDC_MAIN_TIPS_ICON)));
    EXPECT_EQ(ChildRect(w, Item(IDC_MAIN_TIPS_ICON)).left, 37);
    EXPECT_EQ(ConnectPicture(), main->connectImage.Get());

    // Minimize and close, no back button; the close button carries 1022 too.
    EXPECT_EQ(main->backButton, nullptr);
    EXPECT_EQ(ChildRect(w, main->minimizeButton->GetSafeHwnd()).left, 268);
    EXPECT_EQ(ChildRect(w, main->closeButton->GetSafeHwnd()).left, 294);
    EXPECT_EQ(GetDlgCtrlID(main->closeButton->GetSafeHwnd()), IDC_MAIN_SWITCH_ACCOUNT);

    struct Panel {
        kit::Dialog* panel;
        RECT at;
        COLORREF colour;
        bool shown;
    } panels[] = {
        {main->vpnPanel.get(), {21, 128, 301, 278}, RGB(0xF7, 0xF7, 0xF7), true},
        {main->userPanel.get(), {21, 320, 301, 470}, RGB(0xF7, 0xF7, 0xF7), true},
        {main->browserPanel.get(), {21, 512, 301, 589}, RGB(0xF7, 0xF7, 0xF7), true},
        {main->timeupPanel.get(), {33, 259, 293, 454}, RGB(0xFF, 0xFF, 0xFF), false},
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.panel->GetTemplateId());
        ExpectPlace(w, p.panel->GetSafeHwnd(), p.at);
        EXPECT_EQ(p.panel->GetBackgroundColor(), p.colour);
        EXPECT_EQ(IsWindowVisible(p.panel->GetSafeHwnd()) != FALSE, p.shown);
    }

    // The separator, and the shadow 10 pixels up and left.
    UpdateWindow(w);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, 30 + 160, 20 + 90), RGB(0xEA, 0xEA, 0xEA));
    EXPECT_EQ(GetPixel(screen, 30 + 160, 20 + 89), RGB(0xFF, 0xFF, 0xFF));
    ReleaseDC(nullptr, screen);
    RECT shadow{};
    GetWindowRect(main->shadow->GetSafeHwnd(), &shadow);
    EXPECT_TRUE(IsWindowVisible(main->shadow->GetSafeHwnd()));
    EXPECT_EQ(shadow.left, 20);
    EXPECT_EQ(shadow.top, 10);
    EXPECT_EQ(shadow.right - shadow.left, 340);
    EXPECT_EQ(shadow.bottom - shadow.top, 733);
}

TEST_F(MainWindowTest, ConnectPictureAndStateTextFollowTheConnectionState) {
    const COLORREF kConnectingAmber = RGB(0xDB, 0xA0, 0x00);
    struct Case {
        ProxyState state;
        ProxyState panelState;
        const wchar_t* text;
        COLORREF colour;
        HBITMAP picture;
    } cases[] = {
        {Connecting, Connecting, L"連接中...", kConnectingAmber, main->connectingImage},
        {Checking, Checking, L"正在檢測服務器可用性...", kConnectingAmber, main->connectingImage},
        {CheckFailed, CheckFailed, L"檢測失敗，請切換線路", kRed, main->connectImage},
        {Connected, Connected, L"代理端口[127.0.0.1:10801]", kGreen, main->disconnectImage},
        {Idle, Idle, L"未連接", kGreyText, main->connectImage},
        {static_cast<ProxyState>(7), Connected, L"代理端口[127.0.0.1:10801]", CLR_INVALID, main->disconnectImage},
    };
    HWND panel = main->vpnPanel->GetSafeHwnd();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SetState(c.state);
        EXPECT_EQ(main->vpnPanel->panelState, c.panelState);
        EXPECT_EQ(Text(GetDlgItem(panel, IDC_VPN_STATE)), c.text);
        if (c.colour != CLR_INVALID) {
            EXPECT_EQ(ColourOf(panel, GetDlgItem(panel, IDC_VPN_STATE)), c.colour);
        }
        EXPECT_EQ(ConnectPicture(), c.picture);
    }
    SetState(Idle);
    main->SetConnectImage(static_cast<ProxyState>(9));  // not a state: the picture stays
    EXPECT_EQ(ConnectPicture(), main->connectImage.Get());
}

// The connect picture connects (after a failed check too); any other ends what is under
// way, the agent told or not.
TEST_F(MainWindowTest, ConnectButtonConnectsOrEndsWhatIsUnderWay) {
    struct Case {
        ProxyState before;
        ProxyState after;
    } cases[] = {{Connecting, Idle}, {Checking, Idle}, {Connected, Idle}, {CheckFailed, Connecting}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        SetState(c.before);
        ClickControl(w, IDC_MAIN_CONNECT);
        PumpPending();
        EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), c.after);
        EXPECT_FALSE(SystemProxyOn());
        EXPECT_EQ(TimerWasRunning(w, CDlgMain::kConnectTimer), c.after == Connecting);
        EXPECT_FALSE(Grey());
        vpn->Disconnect();
        PumpPending();
    }
}

// Every way into Connecting is given up on in time, a click or not (the agent went away
// while connected and is being started again); leaving Connecting disarms it.
TEST_F(MainWindowTest, GiveUpIsArmedWhileConnectingWhateverLedThere) {
    SetState(Connecting);
    EXPECT_TRUE(TimerWasRunning(w, CDlgMain::kConnectTimer));
    SetState(Idle);
    SetState(Connecting);
    SetState(Connected);
    EXPECT_FALSE(TimerWasRunning(w, CDlgMain::kConnectTimer));
    vpn->ProxyManagerForTesting()->state = Idle;
}

TEST_F(MainWindowTest, ConnectStartsAndGivesUpAfterFiveSecondsAndDisconnectStops) {
    ClickControl(w, IDC_MAIN_CONNECT);
    EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Connecting);
    EXPECT_EQ(ConnectPicture(), main->connectingImage.Get());
    EXPECT_FALSE(SystemProxyOn()) << "nobody serves our port yet";
    // No agent answers: the connection is given up, the tips line says so, the button
    // invites again.
    const DWORD start = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return vpn->ProxyManagerForTesting()->GetState() == Idle; }, 8000));
    EXPECT_GE(GetTickCount() - start, 4500u);
    PumpPending();
    EXPECT_EQ(ConnectPicture(), main->connectImage.Get());
    EXPECT_EQ(Text(GetDlgItem(main->vpnPanel->GetSafeHwnd(), IDC_VPN_STATE)), L"未連接");
    EXPECT_EQ(Text(Item(IDC_MAIN_TIPS)), L"連接失敗");
    EXPECT_FALSE(SystemProxyOn());

    Connect();
    main->RefreshConnectState();
    EXPECT_EQ(ConnectPicture(), main->disconnectImage.Get());
    ClickControl(w, IDC_MAIN_CONNECT);
    PumpPending();
    EXPECT_FALSE(SystemProxyOn());
    EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
    ASSERT_EQ(loginWindow.Count(WM_SET_CHECK_TIMER), 1u);
    EXPECT_EQ(loginWindow.First(WM_SET_CHECK_TIMER).w, 0u);
}

// A connection that cannot go on ends as a disconnect ends it, and the line says why.
TEST_F(MainWindowTest, AFailedConnectionEndsAndTheTipsLineSaysWhy) {
    const std::pair<uint32_t, const wchar_t*> cases[] = {
        {FailureUserProxyNotKept, L"系統代理失敗"}, {FailureAgentUnavailable, L"代理啟動失敗"}, {0, L"連接失敗"}};
    for (const auto& [why, text] : cases) {
        SCOPED_TRACE(why);
        ClickControl(w, IDC_MAIN_CONNECT);
        ASSERT_EQ(vpn->ProxyManagerForTesting()->GetState(), Connecting);
        PostMessageW(loginWindow.handle(), WM_CONNECTION_FAILED, why, 0);
        PumpPending();
        EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
        EXPECT_EQ(Text(Item(IDC_MAIN_TIPS)), text);
        EXPECT_FALSE(TimerWasRunning(w, CDlgMain::kConnectTimer));
    }
}

TEST_F(MainWindowTest, ConnectWithoutServiceShowsTheExpiryPanelInsteadWhateverThePurchaseSwitch) {
    main->ShowDialog();  // the button is clicked on screen
    for (bool purchase : {false, true}) {
        SCOPED_TRACE(purchase);
        SetPurchaseEnabled(purchase);
        SetService(false);
        ClickControl(w, IDC_MAIN_CONNECT);
        PumpPending();
        EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
        EXPECT_FALSE(SystemProxyOn());
        EXPECT_TRUE(Grey());
        EXPECT_TRUE(TimeupShown());
        EXPECT_FALSE(Shown(main->vpnPanel->GetSafeHwnd()));
        EXPECT_FALSE(Shown(main->connectButton.GetSafeHwnd()));
        EXPECT_FALSE(IsWindowEnabled(main->closeButton->GetSafeHwnd()));
        EXPECT_EQ(Shown(GetDlgItem(main->timeupPanel->GetSafeHwnd(), IDC_TIMEUP_BUY)), purchase);
        // The expiry panel's cancel button takes it away.
        ClickControl(main->timeupPanel->GetSafeHwnd(), IDC_TIMEUP_CANCEL);
        PumpPending();
        EXPECT_FALSE(Grey());
        EXPECT_FALSE(TimeupShown());
        EXPECT_TRUE(Shown(main->vpnPanel->GetSafeHwnd()));
        EXPECT_TRUE(Shown(main->connectButton.GetSafeHwnd()));
        EXPECT_TRUE(IsWindowEnabled(main->closeButton->GetSafeHwnd()));
    }
}

TEST_F(MainWindowTest, PurchaseSwitchDecidesWhatTheExpiryAndBuyMessagesDo) {
    SetPurchaseEnabled(false);
    for (UINT message : {WM_CONNECTION_STOPPED, WM_TIMEUP_BUY, WM_USER_PANEL_BUY}) {
        SCOPED_TRACE(message);
        PostMessageW(w, message, 0, 0);
        PumpPending();
        EXPECT_FALSE(Grey());
        EXPECT_FALSE(TimeupShown());
        EXPECT_FALSE(IsWindowVisible(main->services->GetSafeHwnd()));
    }

    SetPurchaseEnabled(true);
    main->ShowDialog();
    PostMessageW(w, WM_CONNECTION_STOPPED, 0, 0);
    PumpPending();
    EXPECT_TRUE(Grey());
    EXPECT_TRUE(TimeupShown());
    HWND timeup = main->timeupPanel->GetSafeHwnd();
    EXPECT_EQ(Text(GetDlgItem(timeup, IDC_TIMEUP_LINE1)), L"您的有效時長已到期，請選擇“購買VIP");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(timeup, IDC_TIMEUP_BUY)));
    // Its buy button: the packages open in the main window's place.
    ClickControl(timeup, IDC_TIMEUP_BUY);
    PumpPending();
    EXPECT_FALSE(Grey());
    EXPECT_TRUE(IsWindowVisible(main->services->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(w));
    // Back from the packages.
    PostMessageW(main->services->GetSafeHwnd(), WM_TITLE_BACK, 0, 0);
    PumpPending();
    EXPECT_FALSE(IsWindowVisible(main->services->GetSafeHwnd()));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_FALSE(Grey());
}

// The colour of a point of a picture.
COLORREF PixelOf(HBITMAP picture, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    const COLORREF colour = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

// The service ends while the user is in another window: grey mode, a dimmed picture of the
// main window, waits until the window is on screen to be taken.
TEST_F(MainWindowTest, ServiceEndedWhileTheWindowIsHiddenGreysItOnceShown) {
    SetPurchaseEnabled(true);
    ASSERT_FALSE(IsWindowVisible(w));
    PostMessageW(w, WM_CONNECTION_STOPPED, 0, 0);
    PumpPending();
    EXPECT_FALSE(Grey());
    EXPECT_FALSE(TimeupShown());

    main->ShowDialog();
    PumpPending();
    ASSERT_TRUE(Grey());
    EXPECT_TRUE(TimeupShown());
    EXPECT_FALSE(Shown(main->connectButton.GetSafeHwnd()));
    EXPECT_FALSE(IsWindowEnabled(main->closeButton->GetSafeHwnd()));
    // The picture is the window as shown, each channel quartered: its white background,
    // its separator line (#EAEAEA) and a panel's grey (#F7F7F7).
    const HBITMAP picture = ImageOf(main->greyOverlay);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(PixelOf(picture, 5, 300), RGB(0x3F, 0x3F, 0x3F));
    EXPECT_EQ(PixelOf(picture, 150, 90), RGB(0x3A, 0x3A, 0x3A));
    EXPECT_EQ(PixelOf(picture, 150, 140), RGB(0x3D, 0x3D, 0x3D));

    // Asked for and taken back while hidden (the packages bought in the meantime): the
    // window comes back without grey mode.
    PostMessageW(w, WM_TIMEUP_CLOSED, 0, 0);
    PumpPending();
    ASSERT_FALSE(Grey());
    main->HideDialog();
    PostMessageW(w, WM_CONNECTION_STOPPED, 0, 0);
    PostMessageW(w, WM_SERVICES_CLOSED, 0, 0);
    PumpPending();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_FALSE(Grey());
    EXPECT_FALSE(TimeupShown());
}

TEST_F(MainWindowTest, ChoosingTheSameGroupAgainOrNoRowChangesNothing) {
    Connect();
    main->ShowDialog();
    HWND name = GetDlgItem(main->vpnPanel->GetSafeHwnd(), IDC_VPN_SERVER);
    EXPECT_EQ(Text(name), L"香港 01");
    struct Case {
        INT_PTR row;
        const char* chosen;
        bool stops;
        const wchar_t* name;
    } cases[] = {
        {0, "g1", false, L"香港 01"},   // the chosen group
        {-1, "g1", false, L"香港 01"},  // nothing handed over
        {7, "g1", false, L"香港 01"},   // no such row
        {1, "g2", true, L"日本 02"},    // another group: the connection through g1 stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        PostMessageW(w, WM_SERVER_CHOSEN, static_cast<WPARAM>(c.row), 0);
        PumpPending();
        EXPECT_EQ(vpn->DataManagerForTesting()->GetSelectGroupId().GetGroupId(), c.chosen);
        EXPECT_EQ(SystemProxyOn(), !c.stops);
        EXPECT_EQ(Text(name), c.name);
        EXPECT_TRUE(IsWindowVisible(w));
    }
}

TEST_F(MainWindowTest, ServerListBackedOutOfWithoutAClickChangesNothing) {
    Connect();
    main->ShowDialog();
    HWND list = main->serverList->GetSafeHwnd();
    // The server row of the connection panel opens the list in the main window's place.
    PostMessageW(w, WM_VPN_PANEL_LINK, 0, 0);
    PumpPending();
    ASSERT_TRUE(IsWindowVisible(list));
    EXPECT_FALSE(IsWindowVisible(w));
    // A click on the second row and back: the group changes, the connection stops.
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 71 + 56 + 20));
    PostMessageW(list, WM_TITLE_BACK, 0, 0);
    PumpPending();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(vpn->DataManagerForTesting()->GetSelectGroupId().GetGroupId(), "g2");
    EXPECT_FALSE(SystemProxyOn());

    // Connected again through a group the list no longer shows: opened and backed out of
    // without a click, nothing changes.
    Connect();
    vpn->DataManagerForTesting()->SetSelectedGroupId("g9");
    PostMessageW(w, WM_VPN_PANEL_LINK, 0, 0);
    PumpPending();
    ASSERT_TRUE(IsWindowVisible(list));
    PostMessageW(list, WM_TITLE_BACK, 0, 0);
    PumpPending();
    EXPECT_EQ(vpn->DataManagerForTesting()->GetSelectGroupId().GetGroupId(), "g9");
    EXPECT_TRUE(SystemProxyOn());
}

TEST_F(MainWindowTest, SwitchAccountSignsOutAndTheCloseButtonAlsoEndsTheProgram) {
    MainWindowHandle = loginWindow.handle();
    struct Case {
        const char* name;
        std::function<void()> press;
        bool quits;
    } cases[] = {
        {"switch-account link", [&] { ClickControl(w, IDC_MAIN_SWITCH_ACCOUNT, main->switchAccountLink.GetSafeHwnd()); },
         false},
        // A real press: the button posts its own message and notifies its command.
        {"close button", [&] { SendMessageW(main->closeButton->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect();  // the check timer is on now
        vpn->loggedIn = true;
        c.press();
        const std::vector<MSG> quits = PumpPending();
        EXPECT_EQ(quits.size(), c.quits ? 1u : 0u);
        // One sign-out, by the login window.
        EXPECT_EQ(loginWindow.Count(WM_LOGOUT), 1u);
        ASSERT_EQ(loginWindow.Count(WM_SET_CHECK_TIMER), 1u);
        EXPECT_EQ(loginWindow.First(WM_SET_CHECK_TIMER).w, 0u);
        EXPECT_GE(loginWindow.Count(WM_SET_UPLOAD_TIMER), 1u);
        EXPECT_EQ(loginWindow.First(WM_SET_UPLOAD_TIMER).w, 0u);
        EXPECT_FALSE(vpn->loggedIn);
        EXPECT_FALSE(SystemProxyOn());
        EXPECT_EQ(vpn->ProxyManagerForTesting()->GetState(), Idle);
    }
}

TEST_F(MainWindowTest, TipsLineShowsItsIconAndShowingTheWindowClearsIt) {
    HWND icon = Item(IDC_MAIN_TIPS_ICON);
    main->ShowDialog();
    main->SetTipsText("網絡錯誤");
    EXPECT_EQ(Text(Item(IDC_MAIN_TIPS)), L"網絡錯誤");
    EXPECT_TRUE(IsWindowVisible(icon));
    main->SetTipsText("");
    EXPECT_EQ(Text(Item(IDC_MAIN_TIPS)), L"");
    EXPECT_FALSE(IsWindowVisible(icon));

    main->SetTipsText("網絡錯誤");
    main->HideDialog();
    main->ShowDialog();
    EXPECT_EQ(Text(Item(IDC_MAIN_TIPS)), L"");
    EXPECT_FALSE(IsWindowVisible(icon));

    // Ten failed checks in a row: the connection stops and the line says why.
    Connect();
    SetTimer(w, CDlgMain::kConnectTimer, 5000, nullptr);
    PostMessageW(w, WM_NETWORK_ERROR_SHOWN, 0, 0);
    PumpPending();
    EXPECT_EQ(Text(Item(IDC_MAIN_TIPS)), L"網絡錯誤");
    EXPECT_TRUE(IsWindowVisible(icon));
    EXPECT_FALSE(SystemProxyOn());
    EXPECT_FALSE(TimerWasRunning(w, CDlgMain::kConnectTimer));
}

TEST_F(MainWindowTest, ServiceCheckStopsAConnectionWhoseServiceEndedWhileTheWindowIsHidden) {
    Connect();
    ASSERT_FALSE(IsWindowVisible(w));
    SetService(false);
    ASSERT_TRUE(PumpUntil([&] { return !SystemProxyOn(); }, 7000));
    EXPECT_EQ(loginWindow.Count(WM_SET_CHECK_TIMER), 1u);
    EXPECT_EQ(loginWindow.First(WM_SET_CHECK_TIMER).w, 0u);
}

TEST_F(MainWindowTest, RefusedAccountClosesEveryOtherWindowAndThePaymentTipAndSignsOut) {
    SetPurchaseEnabled(true);
    Connect();
    main->ShowDialog();
    PostMessageW(w, WM_USER_PANEL_BUY, 0, 0);
    PumpPending();
    CDlgServices& services = *main->services;
    ASSERT_TRUE(IsWindowVisible(services.GetSafeHwnd()));
    // A purchase under way: the package window greyed under its payment tip.
    {
        kit::WindowDC dc(services.GetSafeHwnd());
        services.SetGreyMode(dc, true);
    }
    services.paymentTip->ShowPanel(true);

    PostMessageW(w, WM_CHECK_USER_REFUSED, 0, 0);
    PumpPending();
    EXPECT_FALSE(IsWindowVisible(services.GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(services.paymentTip->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(services.greyOverlay));
    EXPECT_TRUE(IsWindowEnabled(services.closeButton->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(main->serverList->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(main->changePasswordDialog->GetSafeHwnd()));
    EXPECT_FALSE(SystemProxyOn());
    EXPECT_EQ(loginWindow.Count(WM_KICKED_OUT), 1u);
}

TEST_F(MainWindowTest, ChangePasswordOpensInItsPlaceAndComesBack) {
    main->ShowDialog();
    ClickControl(w, IDC_MAIN_CHANGE_PASSWORD);
    EXPECT_TRUE(IsWindowVisible(main->changePasswordDialog->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(w));
    main->changePasswordDialog->OnBackButton();
    PumpPending();
    EXPECT_FALSE(IsWindowVisible(main->changePasswordDialog->GetSafeHwnd()));
    EXPECT_TRUE(IsWindowVisible(w));
}

}  // namespace
