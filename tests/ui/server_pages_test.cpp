// The server list and the change-password window as the user meets them: real windows
// over the facade's real store and task manager; the password change goes to the
// development service.
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "client/messages.h"
#include "client/result_message.h"
#include "client/task_manager.h"
#include "connection/vpn.h"
#include "foundation/ansi_text.h"
#include "foundation/message_sender.h"
#include "foundation/reg_cache.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/error_info.h"
#include "model/url_config.h"
#include "resources/server_pages_resource_ids.h"
#include "tests/client/devservice_control.h"
#include "tests/ui/facade_window_test_support.h"
#include "ui/dlg_change_password.h"
#include "ui/dlg_server_list.h"
#include "ui/kv_shared_objects.h"

namespace {

// ---------------------------------------------------------------------------------------
// Server list

class RecordingTip : public ServerListTip {
public:
    explicit RecordingTip(std::vector<std::string>* log) : log(log) {}
    void Show(const std::string& text) override { log->push_back("show " + text); }
    void Hide() override { log->push_back("hide"); }
    std::vector<std::string>* log;
};

class TestServerList : public CDlgServerList {
public:
    std::unique_ptr<ServerListTip> CreateVipTip() override { return std::make_unique<RecordingTip>(&tipLog); }
    std::vector<std::string> tipLog;
};

// A 24-bit picture file of 8 x 8 pixels, all one colour.
void WriteBmp(const std::string& path) {
    const int side = 8, rowBytes = side * 3, imageBytes = rowBytes * side;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + imageBytes;
    info.biSize = sizeof(info);
    info.biWidth = side;
    info.biHeight = side;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::ofstream out(AnsiToWide(path).c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string pixels(static_cast<size_t>(imageBytes), '\x40');
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

class ServerListWindowTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        ASSERT_TRUE(list.Create(nullptr));
        list.SetTarget(mainWindow.handle());
    }
    void TearDown() override {
        list.DestroyWindow();
        FacadeTest::TearDown();
    }
    // The stored list is replaced only when the number of groups changes: empty it first.
    // Every available server gets a pending ping, so no real ping starts unless asked.
    void Store(std::vector<ServerGroupA> groups, bool queuePings = true) {
        std::vector<ServerGroupA> none;
        vpn->DataManagerForTesting()->SetServerList(none);
        vpn->DataManagerForTesting()->SetServerList(groups);
        if (!queuePings) return;
        for (const ServerGroupA& g : groups)
            if (g.IsAvailable()) vpn->DataManagerForTesting()->MarkServerPingQueued(g.GetGroupId(), "127.0.0.1");
    }
    void SetVip(bool vip) {
        User user = vpn->DataManagerForTesting()->GetUser();
        user.SetVip(vip ? 1 : 0);
        vpn->DataManagerForTesting()->SetUser(user);
    }
    bool PingTimerRunning() {
        // Setting a timer again returns non-zero either way; killing tells whether it ran.
        bool running = KillTimer(list.GetSafeHwnd(), CDlgServerList::kPingTimer) != 0;
        if (running) SetTimer(list.GetSafeHwnd(), CDlgServerList::kPingTimer, 100, nullptr);
        return running;
    }
    HWND Ping(int row) { return list.rowPings[static_cast<size_t>(row)]; }

    TestServerList list;
    MessageWindow mainWindow;
};

TEST_F(ServerListWindowTest, ListsAvailableGroupsWithPingStatesAndTheChosenMark) {
    Store({Group("g1", "香港 01", "0", true), Group("g2", "off line", "0", false), Group("g3", "日本 VIP", "1", true),
           Group("g4", "台灣", "0", true)});
    vpn->DataManagerForTesting()->SetSelectedGroupId("g3");
    list.ShowDialog();
    HWND w = list.GetSafeHwnd();
    ASSERT_TRUE(IsWindowVisible(w));

    // Three rows: 56 * 3 + 131 high, hint and rows placed by the layout rule.
    EXPECT_EQ(list.rowCount, 3);
    EXPECT_EQ(WindowHeight(w), 299);
    EXPECT_EQ(ChildRect(w, list.hintText).top, 253);
    EXPECT_TRUE(IsWindowVisible(list.hintText));
    EXPECT_EQ(Text(list.rowNames[0]), L"香港 01");
    EXPECT_EQ(Text(list.rowNames[1]), L"日本 VIP");
    EXPECT_EQ(Text(list.rowNames[2]), L"台灣");
    EXPECT_EQ(ChildRect(w, list.rowNames[2]).top, 88 + 56 * 2);
    EXPECT_EQ(ChildRect(w, list.rowMarks[1]->GetSafeHwnd()).left, 280);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsWindowVisible(list.rowNames[static_cast<size_t>(i)])) << i;
    for (size_t i = 3; i < 15; ++i) {
        EXPECT_FALSE(IsWindowVisible(list.rowNames[i])) << i;
        EXPECT_FALSE(IsWindowVisible(list.rowMarks[i]->GetSafeHwnd())) << i;
    }

    // The chosen group is row 1; the others show the empty circle.
    EXPECT_EQ(list.selectedRow, 1);
    EXPECT_EQ(ImageOf(list.rowMarks[1]->GetSafeHwnd()), list.selectedMarkImage.Get());
    EXPECT_EQ(ImageOf(list.rowMarks[0]->GetSafeHwnd()), list.unselectedMarkImage.Get());

    // Pending pings in amber; results arrive through the store and the timer.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Text(Ping(i)), L"檢測中") << i;
        EXPECT_EQ(ColourOf(w, Ping(i)), kAmber) << i;
    }
    EXPECT_TRUE(PingTimerRunning());
    vpn->DataManagerForTesting()->StoreServerPing("g1", "127.0.0.1", true, 85);
    vpn->DataManagerForTesting()->StoreServerPing("g3", "127.0.0.1", false, 0);
    ASSERT_TRUE(PumpUntil([&] { return Text(Ping(0)) == L"42 ms"; }, 2000));
    EXPECT_EQ(ColourOf(w, Ping(0)), kGreen);
    EXPECT_EQ(Text(Ping(1)), L"超時");
    EXPECT_EQ(ColourOf(w, Ping(1)), kRed);
    EXPECT_TRUE(PingTimerRunning());  // g4 still pending
    vpn->DataManagerForTesting()->StoreServerPing("g4", "127.0.0.1", true, 1);
    ASSERT_TRUE(PumpUntil([&] { return Text(Ping(2)) == L"0 ms"; }, 2000));
    PumpPending();
    EXPECT_FALSE(PingTimerRunning());
}

TEST_F(ServerListWindowTest, ClicksFollowTheVipRuleAndBackHandsOverTheMarkedRow) {
    SetVip(false);
    Store({Group("g1", "free one", "0", true), Group("g2", "vip only", "1", true), Group("g3", "free two", "0", true)});
    vpn->DataManagerForTesting()->SetSelectedGroupId("g1");
    list.ShowDialog();

    // Press rows: the band edges, and the drag areas above and below.
    EXPECT_TRUE(list.OnLButtonDownAt(0, 100, 71));
    EXPECT_FALSE(list.OnLButtonDownAt(0, 100, 72));   // row 0
    EXPECT_EQ(list.selectedRow, 0);
    EXPECT_FALSE(list.OnLButtonDownAt(0, 100, 127 + 56));  // row 2
    EXPECT_EQ(list.selectedRow, 2);
    EXPECT_EQ(ImageOf(list.rowMarks[2]->GetSafeHwnd()), list.selectedMarkImage.Get());
    EXPECT_EQ(ImageOf(list.rowMarks[0]->GetSafeHwnd()), list.unselectedMarkImage.Get());
    EXPECT_TRUE(list.OnLButtonDownAt(0, 100, 71 + 56 * 3));  // below the last row

    // A non-VIP user on the VIP row: the mark stays, the tip shows and goes after 2 s.
    EXPECT_FALSE(list.OnLButtonDownAt(0, 100, 127));
    EXPECT_EQ(list.selectedRow, 2);
    ASSERT_EQ(list.tipLog, std::vector<std::string>{"show 當前爲VIP線路"});
    ASSERT_TRUE(PumpUntil([&] { return list.tipLog.size() == 2; }, 3000));
    EXPECT_EQ(list.tipLog[1], "hide");

    // A real click reaches the same rule.
    SetVip(true);
    SendMessageW(list.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 127 + 20));
    EXPECT_EQ(list.selectedRow, 1);

    // Back: hidden, and the owner gets the marked row.
    PostMessageW(list.GetSafeHwnd(), WM_TITLE_BACK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return mainWindow.Count(WM_SERVER_CHOSEN) == 1; }, 2000));
    EXPECT_EQ(mainWindow.First(WM_SERVER_CHOSEN).w, 1u);
    EXPECT_FALSE(IsWindowVisible(list.GetSafeHwnd()));

    // Reopened with the chosen group listed and backed out of without a click: its own
    // row goes back, not the row clicked at the earlier showing.
    mainWindow.Clear();
    vpn->DataManagerForTesting()->SetSelectedGroupId("g3");
    list.ShowDialog();
    PostMessageW(list.GetSafeHwnd(), WM_TITLE_BACK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return mainWindow.Count(WM_SERVER_CHOSEN) == 1; }, 2000));
    EXPECT_EQ(mainWindow.First(WM_SERVER_CHOSEN).w, 2u);

    // Reopened without the chosen group listed: no mark, and backing out hands over no row.
    mainWindow.Clear();
    vpn->DataManagerForTesting()->SetSelectedGroupId("gone");
    list.ShowDialog();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ImageOf(list.rowMarks[static_cast<size_t>(i)]->GetSafeHwnd()), list.unselectedMarkImage.Get()) << i;
    EXPECT_EQ(list.selectedRow, -1);
    PostMessageW(list.GetSafeHwnd(), WM_TITLE_BACK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return mainWindow.Count(WM_SERVER_CHOSEN) == 1; }, 2000));
    EXPECT_EQ(static_cast<INT_PTR>(mainWindow.First(WM_SERVER_CHOSEN).w), -1);
}

BOOL CALLBACK CollectShownTip(HWND window, LPARAM out) {
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (IsWindowVisible(window) && (exStyle & WS_EX_LAYERED) && (exStyle & WS_EX_TOPMOST))
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
    return TRUE;
}

// The visible translucent topmost boxes of this thread: the tip windows on show.
std::vector<HWND> ShownTips() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), CollectShownTip, reinterpret_cast<LPARAM>(&found));
    return found;
}

class ProductServerListTest : public FacadeTest {
protected:
    void TearDown() override {
        list.DestroyWindow();
        FacadeTest::TearDown();
    }
    CDlgServerList list;
};

TEST_F(ProductServerListTest, AVipRowShowsTheProgramsTipWindowForTwoSeconds) {
    ASSERT_TRUE(list.Create(nullptr));
    User user = vpn->DataManagerForTesting()->GetUser();
    user.SetVip(0);
    vpn->DataManagerForTesting()->SetUser(user);
    std::vector<ServerGroupA> groups{Group("g1", "free", "0", true), Group("g2", "vip only", "1", true)};
    vpn->DataManagerForTesting()->SetServerList(groups);
    vpn->DataManagerForTesting()->SetSelectedGroupId("g1");
    list.ShowDialog();
    ASSERT_TRUE(ShownTips().empty());
    EXPECT_FALSE(list.OnLButtonDownAt(0, 100, 127 + 10));  // row 1, the VIP row
    const std::vector<HWND> tips = ShownTips();
    ASSERT_EQ(tips.size(), 1u);
    RECT box{};
    GetWindowRect(tips[0], &box);
    EXPECT_EQ(box.right - box.left, 200);
    EXPECT_EQ(box.bottom - box.top, 74);  // one line
    EXPECT_EQ(list.selectedRow, 0) << "the mark stays";
    ASSERT_TRUE(PumpUntil([&] { return ShownTips().empty(); }, 3000));
}

TEST_F(ServerListWindowTest, RowsGrowPicturesAppearAndARealPingEnds) {
    std::vector<ServerGroupA> many;
    for (int i = 0; i < 20; ++i) many.push_back(Group("m" + std::to_string(i), "line " + std::to_string(i), "0", true));
    Store(many);
    list.ShowDialog();
    EXPECT_EQ(list.rowIcons.size(), 20u);
    EXPECT_EQ(list.rowMarks.size(), 20u);
    EXPECT_EQ(WindowHeight(list.GetSafeHwnd()), 1251);
    EXPECT_EQ(ChildRect(list.GetSafeHwnd(), list.rowNames[19]).top, 88 + 56 * 19);

    // No picture until the group's file exists; then a 42 x 42 copy of it.
    std::vector<ServerGroupA> two{Group("p1", "pictured", "0", true), Group("p2", "real ping", "0", true)};
    Store(two, false);
    const std::string path = vpn->DataManagerForTesting()->GetServerList().GetGroupsRef()[0].GetImagePath();
    ASSERT_FALSE(path.empty());
    DeleteFileW(AnsiToWide(path).c_str());
    vpn->DataManagerForTesting()->MarkServerPingQueued("p1", "127.0.0.1");
    list.ShowDialog();
    EXPECT_EQ(list.rowPictures[0], nullptr);
    WriteBmp(path);
    list.ShowDialog();
    ASSERT_NE(list.rowPictures[0], nullptr);
    BITMAP shown{};
    ASSERT_TRUE(GetObjectW(ImageOf(list.rowIcons[0]), sizeof(shown), &shown));
    EXPECT_EQ(shown.bmWidth, 42);
    EXPECT_EQ(shown.bmHeight, 42);
    EXPECT_EQ(ChildRect(list.GetSafeHwnd(), list.rowIcons[0]).left, 15);
    DeleteFileW(AnsiToWide(path).c_str());

    // p2 had no ping pending: opening the list pinged it for real (127.0.0.1).
    vpn->DataManagerForTesting()->StoreServerPing("p1", "127.0.0.1", true, 10);
    ASSERT_TRUE(PumpUntil([&] { return Text(Ping(1)) != L"檢測中" && !PingTimerRunning(); }, 8000))
        << WideToAnsi(Text(Ping(1)));
    EXPECT_NE(Text(Ping(1)).find(L" ms"), std::wstring::npos);
}

// ---------------------------------------------------------------------------------------
// Change password

class TestChangePassword : public CDlgChangePWD {
public:
    bool IsNetworkAlive() override { return networkAlive; }
    bool networkAlive = true;
};

class ChangePasswordWindowTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        ASSERT_TRUE(dialog.Create(nullptr));
        dialog.SetTarget(mainWindow.handle());
        vpn->loggedIn = true;  // as after a sign-in, when the main window opens this one
        // The login window hands the result on.
        loginWindow.onMessage = [this](const PostedMessage& m) {
            if (m.id == WM_CHANGE_PASSWORD_RESULT) dialog.OnChangeResult(m.w == 1, m.result);
        };
    }
    void TearDown() override {
        loginWindow.onMessage = nullptr;
        dialog.DestroyWindow();
        FacadeTest::TearDown();
    }
    void Fill(const wchar_t* current, const wchar_t* replacement) {
        SetWindowTextW(dialog.oldPasswordEdit.GetSafeHwnd(), current);
        SetWindowTextW(dialog.newPasswordEdit.GetSafeHwnd(), replacement);
    }
    void ClickOk() {
        SendMessageW(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(1019, STN_CLICKED),
                     reinterpret_cast<LPARAM>(dialog.okButton.GetSafeHwnd()));
    }
    // A change-password result, as the request's handler posts it to the login window.
    void PostChangeResult(bool ok, const std::string& text) {
        ErrorInfo result;
        result.SetKind(ErrorKindChangePassword);
        result.SetSuccess(ok);
        result.SetMessage(text);
        MessageSender handler;
        handler.SetTarget(loginWindow.handle());
        PostResult(handler, WM_CHANGE_PASSWORD_RESULT, result);
    }
    std::wstring Status() { return Text(dialog.statusText); }
    COLORREF StatusColour() { return ColourOf(dialog.GetSafeHwnd(), dialog.statusText); }
    bool IconShows(HBITMAP image) { return IsWindowVisible(dialog.statusIcon) && ImageOf(dialog.statusIcon) == image; }

    TestChangePassword dialog;
    MessageWindow mainWindow;
};

TEST_F(ChangePasswordWindowTest, InputChecksShowRedErrorsAndSendNothing) {
    dialog.ShowDialog();
    ASSERT_TRUE(IsWindowVisible(dialog.GetSafeHwnd()));
    EXPECT_EQ(WindowHeight(dialog.GetSafeHwnd()), 280);
    EXPECT_EQ(Status(), L"");
    EXPECT_FALSE(IsWindowVisible(dialog.statusIcon));
    EXPECT_EQ(GetWindowLongPtrW(dialog.newPasswordEdit.GetSafeHwnd(), GWL_STYLE) & ES_PASSWORD, ES_PASSWORD);

    struct Case {
        const wchar_t* current;
        const wchar_t* replacement;
        bool network;
        const wchar_t* expected;
    } cases[] = {
        {L"", L"", true, L"新舊密碼相同"},
        {L"123456", L"123456", true, L"新舊密碼相同"},
        {L"123456", L"12345", true, L"新密碼須爲6位數字"},
        {L"123456", L"1234567", true, L"新密碼須爲6位數字"},
        {L"123456", L"654321", false, L"網絡錯誤"},
        {L"", L"", false, L"網絡錯誤"},
    };
    for (const Case& c : cases) {
        dialog.networkAlive = c.network;
        Fill(c.current, c.replacement);
        ClickOk();
        EXPECT_EQ(Status(), c.expected) << WideToAnsi(c.expected);
        EXPECT_EQ(StatusColour(), kRed) << WideToAnsi(c.expected);
        EXPECT_TRUE(IconShows(dialog.errorIcon)) << WideToAnsi(c.expected);
        EXPECT_FALSE(dialog.busy);
    }

    // Valid input but no signed-in account: the start is refused.
    dialog.networkAlive = true;
    Fill(L"123456", L"654321");
    ClickOk();
    EXPECT_EQ(Status(), L"修改密碼錯誤");
    EXPECT_TRUE(IconShows(dialog.errorIcon));
    EXPECT_FALSE(dialog.busy);

    // The edits keep to six digits.
    Fill(L"", L"");
    SetFocus(dialog.newPasswordEdit.GetSafeHwnd());
    for (wchar_t ch : std::wstring(L"12a345678"))
        PostMessageW(dialog.newPasswordEdit.GetSafeHwnd(), WM_CHAR, ch, 0);
    PumpPending();
    EXPECT_EQ(Text(dialog.newPasswordEdit.GetSafeHwnd()), L"123456");

    // Hiding empties the status line.
    PostMessageW(dialog.GetSafeHwnd(), WM_TITLE_BACK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return mainWindow.Count(WM_SHOW_OWNER) == 1; }, 2000));
    EXPECT_FALSE(IsWindowVisible(dialog.GetSafeHwnd()));
    EXPECT_EQ(Status(), L"");
}

// The current password is put into its field while the window is hidden: it is on the
// screen once the window shows, and stays when the frame behind it paints again.
TEST_F(ChangePasswordWindowTest, TheStoredPasswordIsDrawnInItsFieldAtEveryShowing) {
    User user;
    user.SetUserName("1234567");
    user.SetPassword("123456");
    user.SetValid(true);
    ASSERT_TRUE(vpn->DataManagerForTesting()->SetUser(user));
    HWND field = dialog.oldPasswordEdit.GetSafeHwnd();
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        dialog.ShowDialog();
        EXPECT_EQ(Text(field), L"123456");
        EXPECT_GE(WaitForInk(field, kTextInk), kTextInk);
        RedrawWindow(dialog.GetDlgItem(IDC_PASSWORD_OLD_FRAME), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_GE(WaitForInk(field, kTextInk), kTextInk) << "covered by its frame";
        dialog.OnBackButton();
    }
}

TEST_F(ChangePasswordWindowTest, ResultTextTakesTheStoredColourAndSuccessCloses) {
    dialog.ShowDialog();
    Fill(L"111111", L"22");

    PostChangeResult(false, "原密碼錯誤");
    PumpPending();
    EXPECT_EQ(Status(), L"原密碼錯誤");
    EXPECT_EQ(StatusColour(), kRed);
    EXPECT_TRUE(IconShows(dialog.errorIcon));
    EXPECT_TRUE(IsWindowVisible(dialog.GetSafeHwnd()));
    EXPECT_EQ(Text(dialog.newPasswordEdit.GetSafeHwnd()), L"22");

    // The progress text is green with the success icon.
    dialog.busy = true;
    SendMessageW(dialog.GetSafeHwnd(), WM_TIMER, CDlgChangePWD::kProgressTimer, 0);
    dialog.busy = false;
    EXPECT_EQ(Status(), L"修改密碼...");
    EXPECT_EQ(StatusColour(), kGreen);

    PostChangeResult(true, "修改成功");
    ASSERT_TRUE(PumpUntil([&] { return Status() == L"修改成功"; }, 1000));
    EXPECT_EQ(StatusColour(), kGreen);
    EXPECT_TRUE(IconShows(dialog.successIcon));
    EXPECT_TRUE(IsWindowVisible(dialog.GetSafeHwnd()));  // for the pause
    ASSERT_TRUE(PumpUntil([&] { return mainWindow.Count(WM_SHOW_OWNER) == 1; }, 2000));
    EXPECT_FALSE(IsWindowVisible(dialog.GetSafeHwnd()));
    EXPECT_EQ(Status(), L"");
}

// The window closes itself 200 ms after a success; what the user did in between wins.
TEST_F(ChangePasswordWindowTest, ThePauseAfterASuccessGivesWayToWhatTheUserDidMeanwhile) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        bool shownAfter;
        size_t ownerShown;  // WM_SHOW_OWNER posted in all
    } cases[] = {
        {"nothing", [] {}, false, 1},
        {"went back", [&] { PostMessageW(dialog.GetSafeHwnd(), WM_TITLE_BACK, 0, 0); }, false, 1},
        {"went back and came again", [&] { dialog.OnBackButton(); dialog.ShowDialog(); }, true, 1},
        {"signed out, the window hidden with the others", [&] { vpn->loggedIn = false; dialog.HideDialog(); }, false, 0},
        {"signed out, the window left", [&] { vpn->loggedIn = false; }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vpn->loggedIn = true;
        dialog.ShowDialog();
        mainWindow.Clear();
        PostChangeResult(true, "修改成功");
        ASSERT_TRUE(PumpUntil([&] { return Status() == L"修改成功"; }, 1000));
        c.meanwhile();
        PumpUntil([] { return false; }, 2 * CDlgChangePWD::kHidePauseMs);
        EXPECT_EQ(IsWindowVisible(dialog.GetSafeHwnd()) != FALSE, c.shownAfter);
        EXPECT_EQ(mainWindow.Count(WM_SHOW_OWNER), c.ownerShown);
        dialog.HideDialog();
    }
}

class ChangePasswordWindowServiceTest : public ChangePasswordWindowTest {
protected:
    void SetUp() override {
        devservice::Reset();
        ChangePasswordWindowTest::SetUp();
        UrlConfig config;
        config.loginUrl = devservice::kBaseUrl;
        ASSERT_TRUE(vpn->DataManagerForTesting()->SetUrlConfig(config));
    }
    void TearDown() override {
        ChangePasswordWindowTest::TearDown();
        devservice::Reset();
    }
    bool SignIn(const std::string& account, const std::string& password) {
        loginWindow.Clear();
        if (!vpn->TaskManagerForTesting()->Login(account, password)) return false;
        if (!PumpUntil([&] { return loginWindow.Count(WM_LOGIN_RESULT) == 1; }, 10000)) return false;
        return loginWindow.First(WM_LOGIN_RESULT).w == 1;
    }
};

TEST_F(ChangePasswordWindowServiceTest, ChangesThePasswordAtTheService) {
    ASSERT_TRUE(SignIn("vexatest", "vexa1234"));
    dialog.ShowDialog();
    EXPECT_EQ(Text(dialog.oldPasswordEdit.GetSafeHwnd()), L"vexa1234");
    EXPECT_EQ(GetFocus(), dialog.newPasswordEdit.GetSafeHwnd());

    // A wrong current password: the service's refusal in red, fields kept.
    ASSERT_TRUE(devservice::Set("delay.editpwd=0.5"));
    Fill(L"999999", L"654321");
    ClickOk();
    EXPECT_TRUE(dialog.busy);
    ASSERT_TRUE(PumpUntil([&] { return Status() == L"修改密碼..."; }, 2000));
    EXPECT_EQ(StatusColour(), kGreen);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.busy; }, 10000));
    PumpPending();
    EXPECT_EQ(Status(), L"原密碼錯誤");
    EXPECT_EQ(StatusColour(), kRed);
    EXPECT_TRUE(IconShows(dialog.errorIcon));
    EXPECT_EQ(Text(dialog.oldPasswordEdit.GetSafeHwnd()), L"999999");

    // The right one: the handler's text in green, then the window closes.
    Fill(L"vexa1234", L"654321");
    ClickOk();
    ASSERT_TRUE(PumpUntil([&] { return mainWindow.Count(WM_SHOW_OWNER) == 1; }, 10000));
    EXPECT_FALSE(IsWindowVisible(dialog.GetSafeHwnd()));
    EXPECT_EQ(vpn->DataManagerForTesting()->GetUser().GetPassword(), "654321");

    // Reopened: the new password pre-filled and an empty status line.
    dialog.ShowDialog();
    EXPECT_EQ(Text(dialog.oldPasswordEdit.GetSafeHwnd()), L"654321");
    EXPECT_EQ(Status(), L"");

    // The service now takes the new password only.
    EXPECT_FALSE(SignIn("vexatest", "vexa1234"));
    EXPECT_TRUE(SignIn("vexatest", "654321"));
}

}  // namespace
