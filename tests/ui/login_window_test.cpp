// The login window on a real desktop, over the real facade, registry and working folder,
// against the development service: start-up (registration or sign-in with the stored
// account), the dispatcher's reactions to the results, the field checks and closing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/messages.h"
#include "connection/vpn.h"
#include "foundation/ansi_text.h"
#include "foundation/reg_cache.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/error_info.h"
#include "model/path_store.h"
#include "resources/login_resource_ids.h"
#include "resources/main_window_resource_ids.h"
#include "tests/client/devservice_control.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dlg_login.h"
#include "connection/proxy_manager.h"
#include "model/url_config.h"
#include "ui/dlg_main.h"
#include "ui/dlg_notice.h"
#include "ui/dlg_tip.h"
#include "ui/kit/dialog.h"
#include "ui/kit/window.h"
#include "ui/kv_shared_objects.h"
#include "tests/support/url_config_reset.h"

namespace {

// No remembered account, no cached addresses or account: the state of a first start.
void ForgetEverything() {
    RegCache registry;
    registry.DeleteValue("username");
    registry.DeleteValue("password");
    VPN::GetInstance()->InitData();
    const std::string cache = VPN::GetInstance()->DataManagerForTesting()->GetPathStore().GetCacheDbPath();
    VPN::DestroyInstance();
    ResetUrlConfig();
    DeleteFileA(cache.c_str());
}

// What an earlier run leaves behind after signing in: the addresses and the account.
void RememberAccount(const std::string& name, const std::string& password) {
    VPN* vpn = VPN::GetInstance();
    vpn->InitData();
    UrlConfig config;
    config.loginUrl = devservice::kBaseUrl;
    config.SetValid(true);
    ASSERT_TRUE(vpn->DataManagerForTesting()->SetUrlConfig(config));
    ASSERT_TRUE(vpn->DataManagerForTesting()->SaveUrlConfigToCache());
    User user;
    user.SetUserName(name);
    user.SetPassword(password);
    user.SetValid(true);
    ASSERT_TRUE(vpn->DataManagerForTesting()->SetUser(user));
    ASSERT_TRUE(vpn->DataManagerForTesting()->SaveUserToCache());
    VPN::DestroyInstance();
    ResetUrlConfig();
}

// Runs this thread's messages until `done` holds or `ms` have passed; quit messages are
// counted, not obeyed. `eachMessage`: looks after every message instead of after every
// emptied queue (a window that hides itself on a timer is seen before it does).
bool PumpUntil(const std::function<bool()>& done, DWORD ms, int* quits = nullptr, bool eachMessage = false) {
    const DWORD start = GetTickCount();
    MSG msg;
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                if (quits) ++*quits;
                continue;
            }
            kit::PumpMessage(msg);
            if (eachMessage && done()) return true;
        }
        Sleep(10);
    }
    return true;
}

void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

std::string Text(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return WideToAnsi(text);
}

class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        devservice::Reset();
        ForgetEverything();
        SavedWindowPos = {};
    }
    void TearDown() override {
        login.reset();
        PumpPending();
        VPN::DestroyInstance();
        devservice::Reset();
        ForgetEverything();
    }

    void Start() {
        login = std::make_unique<CQxVPNDlg>();
        ASSERT_TRUE(login->Create(nullptr));
    }
    HWND Login() const { return login->GetSafeHwnd(); }
    HWND Main() const { return login->mainDialog->GetSafeHwnd(); }
    HWND Item(int id) const { return GetDlgItem(Login(), id); }
    std::string Tip() const { return Text(Item(IDC_LOGIN_TIP)); }
    bool SignedIn() const { return IsWindowVisible(Main()) && !IsWindowVisible(Login()); }
    // Returns right after the sign-in result is handled.
    void WaitSignedIn() {
        ASSERT_TRUE(PumpUntil([&] { return SignedIn(); }, 30000, nullptr, true)) << "tip: " << Tip();
    }

    // Back to the login window through the main window's "switch account" link.
    void SignOut() {
        SendMessageW(Main(), WM_COMMAND, MAKEWPARAM(IDC_MAIN_SWITCH_ACCOUNT, STN_CLICKED),
                     reinterpret_cast<LPARAM>(login->mainDialog->switchAccountLink.GetSafeHwnd()));
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Login()) && !IsWindowVisible(Main()); }, 5000));
        EXPECT_FALSE(VPN::GetInstance()->loggedIn);
    }
    void Type(int id, const std::string& text) { SetWindowTextW(Item(id), AnsiToWide(text).c_str()); }
    void PressSignIn() {
        SendMessageW(Login(), WM_COMMAND, MAKEWPARAM(IDC_LOGIN_BUTTON, STN_CLICKED),
                     reinterpret_cast<LPARAM>(Item(IDC_LOGIN_BUTTON)));
    }

    std::unique_ptr<CQxVPNDlg> login;
};

TEST_F(LoginWindowTest, FirstStartRegistersTheDeviceAndShowsTheMainPageForTheNewAccount) {
    const int since = devservice::NextSeq();
    Start();
    EXPECT_TRUE(IsWindowVisible(Login()));
    EXPECT_FALSE(IsWindowVisible(Main()));
    WaitSignedIn();

    EXPECT_FALSE(devservice::Log("register", since).empty());
    EXPECT_TRUE(VPN::GetInstance()->loggedIn);
    const User user = VPN::GetInstance()->DataManagerForTesting()->GetUser();
    ASSERT_TRUE(user.IsValid());
    ASSERT_FALSE(user.GetUserName().empty());
    // A free account's first sign-in shows the free plan's tip.
    EXPECT_EQ(user.GetVip(), 0);
    EXPECT_TRUE(IsWindowVisible(login->tips->GetSafeHwnd()));
    EXPECT_EQ(login->tips->text, L"非vip每日200M體驗套餐");
    EXPECT_EQ(login->tips->height, 74);
    // The main window names the account.
    EXPECT_EQ(Text(GetDlgItem(Main(), 1020)), "帳號：" + user.GetUserName());
    // The new account is remembered for the next start.
    std::string remembered;
    EXPECT_TRUE(RegCache().GetValue("username", remembered));
    EXPECT_EQ(remembered, user.GetUserName());
}

TEST_F(LoginWindowTest, StoredAccountSignsInWithoutRegistering) {
    RememberAccount("vexatest", "vexa1234");
    const int since = devservice::NextSeq();
    Start();
    WaitSignedIn();

    EXPECT_TRUE(devservice::Log("register", since).empty());
    const auto logins = devservice::Log("login", since);
    ASSERT_FALSE(logins.empty());
    EXPECT_NE(devservice::SecretPlain(logins.front()).find("vexatest"), std::string::npos);
    EXPECT_EQ(VPN::GetInstance()->DataManagerForTesting()->GetUser().GetUserName(), "vexatest");
    // A VIP account sees no free-plan tip.
    EXPECT_FALSE(IsWindowVisible(login->tips->GetSafeHwnd()));
}

TEST_F(LoginWindowTest, RefusedSignInShowsTheServicesTextOnceAndStaysOnTheLoginWindow) {
    RememberAccount("vexatest", "vexa1234");
    Start();
    WaitSignedIn();
    SignOut();
    EXPECT_FALSE(VPN::GetInstance()->loggedIn);

    Type(IDC_LOGIN_ACCOUNT, "vexatest");
    Type(IDC_LOGIN_PASSWORD, "000000");
    PressSignIn();
    ASSERT_TRUE(PumpUntil([&] { return Tip() == "賬號或密碼錯誤"; }, 15000)) << "tip: " << Tip();
    EXPECT_TRUE(IsWindowVisible(Login()));
    EXPECT_FALSE(IsWindowVisible(Main()));
    EXPECT_FALSE(VPN::GetInstance()->loggedIn);
    // The text came with that result: a failure that carries none shows nothing stale.
    PostMessageW(Login(), WM_LOGIN_RESULT, 0, 0);
    PumpFor(200);
    EXPECT_EQ(Tip(), "");
}

// A busy start starves the one-shot fill timer (a timer fires only on an empty queue):
// here only the application messages are handled until the stored account has been
// refused, then the rest, the late timer with them. The refusal's text stays.
TEST_F(LoginWindowTest, AStoredAccountTheServiceRefusesKeepsItsReasonOnTheTipLine) {
    RememberAccount("vexagone", "000000");
    Start();
    const DWORD start = GetTickCount();
    MSG msg;
    while (Tip() != "賬號或密碼錯誤" && GetTickCount() - start < 15000) {
        while (PeekMessageW(&msg, nullptr, WM_USER, 0x7FFF, PM_REMOVE)) kit::PumpMessage(msg);
        Sleep(10);
    }
    ASSERT_EQ(Tip(), "賬號或密碼錯誤");
    PumpFor(500);
    EXPECT_EQ(Tip(), "賬號或密碼錯誤");
    EXPECT_TRUE(IsWindowVisible(Login()));
    EXPECT_FALSE(IsWindowVisible(Main()));
}

// The registration's ticks come from a timer that its result stops: none of them arrives
// after the result to cover its red text. (The result is held in the queue for a while
// first, as a busy window would, so that ticks made meanwhile would come after it.)
TEST_F(LoginWindowTest, ARefusedRegistrationKeepsItsTextOnTheTipLine) {
    ASSERT_TRUE(devservice::Set("status.register=0&delay.register=0.3"));
    Start();
    MSG result;
    ASSERT_TRUE(PumpUntil(
        [&] { return PeekMessageW(&result, Login(), WM_LOGIN_RESULT, WM_LOGIN_RESULT, PM_NOREMOVE) != FALSE; },
        15000, nullptr, true))
        << "tip: " << Tip();
    Sleep(200);
    PumpFor(500);
    EXPECT_EQ(Tip(), "服務拒絕了請求");
    EXPECT_TRUE(IsWindowVisible(Login()));
    EXPECT_FALSE(VPN::GetInstance()->loginInProgress);
}

// A first start finds no address of the service yet: its registration waits for the
// address service's answer, and a sign-in the user asks for meanwhile takes its place.
TEST_F(LoginWindowTest, RequestsWaitForTheServicesAddresses) {
    ASSERT_TRUE(devservice::Set("delay.address=2&delay.address_backup=2"));
    const int since = devservice::NextSeq();
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Tip() == "自動注冊並登陸..."; }, 5000)) << "tip: " << Tip();
    Type(IDC_LOGIN_ACCOUNT, "vexatest");
    Type(IDC_LOGIN_PASSWORD, "vexa1234");
    PressSignIn();
    PumpFor(300);
    EXPECT_TRUE(devservice::Log("login", since).empty());
    WaitSignedIn();
    EXPECT_EQ(VPN::GetInstance()->DataManagerForTesting()->GetUser().GetUserName(), "vexatest");
    EXPECT_EQ(devservice::Log("login", since).size(), 1u);
    EXPECT_TRUE(devservice::Log("register", since).empty());
}

// The addresses do not come within 6 s: the waiting registration is given up (the window
// signs out and says so) and never sent.
TEST_F(LoginWindowTest, AddressesThatDoNotComeInTimeLeaveTheRegistrationUnsent) {
    ASSERT_TRUE(devservice::Set("delay.address=7&delay.address_backup=7"));
    const int since = devservice::NextSeq();
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Tip() == "注冊失敗請重啟軟件..."; }, 10000)) << "tip: " << Tip();
    EXPECT_TRUE(IsWindowVisible(Login()));
    EXPECT_FALSE(IsWindowVisible(Main()));
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(Item(IDC_LOGIN_BUTTON), STM_GETIMAGE, IMAGE_BITMAP, 0)),
              login->loginImage.Get());
    PumpFor(1500);
    EXPECT_TRUE(devservice::Log("register", since).empty());
    EXPECT_EQ(Tip(), "注冊失敗請重啟軟件...");
}

// Closed while its registration waits for the addresses: nothing is sent later, and no
// facade comes back into being.
TEST_F(LoginWindowTest, ClosingWhileARequestWaitsSendsNothingAndLeavesNoFacade) {
    ASSERT_TRUE(devservice::Set("delay.address=1.5&delay.address_backup=1.5"));
    const int since = devservice::NextSeq();
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Tip() == "自動注冊並登陸..."; }, 5000)) << "tip: " << Tip();
    login.reset();
    EXPECT_FALSE(VPN::Exists());
    PumpFor(2500);
    EXPECT_FALSE(VPN::Exists());
    EXPECT_TRUE(devservice::Log("register", since).empty());
}

// The question about a newer version runs on a thread of the window's: closing the window
// closes an open question unanswered (no download page) and ends the thread.
TEST_F(LoginWindowTest, ClosingTheWindowClosesAnOpenQuestionAboutANewVersion) {
    ASSERT_TRUE(devservice::Set("downversion=9.9&downurl=" + devservice::UrlEncode("http://127.0.0.1:18000/down")));
    // The pages the program would open in the browser (read once the thread has ended).
    struct OpenedPages {
        OpenedPages() : kept(VPN::openWebAddress) {
            VPN::openWebAddress = [this](const std::string& url) {
                urls.push_back(url);
                return true;
            };
        }
        ~OpenedPages() { VPN::openWebAddress = kept; }
        std::function<bool(const std::string&)> kept;
        std::vector<std::string> urls;
    } opened;
    Start();
    HWND question = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            question = FindWindowW(L"#32770", L"新版本已發布！");
            return question != nullptr;
        },
        15000));
    login.reset();
    EXPECT_FALSE(IsWindow(question));
    EXPECT_TRUE(opened.urls.empty());
}

TEST_F(LoginWindowTest, SignInButtonChecksBothFieldsAgainstTheirPlaceholders) {
    RememberAccount("vexatest", "vexa1234");
    Start();
    WaitSignedIn();
    SignOut();

    struct Case {
        const char* account;
        const char* password;
        const char* tip;
    } cases[] = {
        {"1234567", "", "請輸入密碼"},
        {"1234567", "請輸入密碼", "請輸入密碼"},
        {"", "123456", "請輸入帳號"},
        {"請輸入帳號", "123456", "請輸入帳號"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " / " + c.password);
        const int since = devservice::NextSeq();
        Type(IDC_LOGIN_ACCOUNT, c.account);
        Type(IDC_LOGIN_PASSWORD, c.password);
        PressSignIn();
        PumpFor(300);
        EXPECT_EQ(Tip(), c.tip);
        EXPECT_TRUE(devservice::Log("login", since).empty());
        EXPECT_TRUE(devservice::Log("register", since).empty());
    }

    // Both fields empty or showing their placeholders: the device is registered.
    const int since = devservice::NextSeq();
    Type(IDC_LOGIN_ACCOUNT, "請輸入帳號");
    Type(IDC_LOGIN_PASSWORD, "");
    PressSignIn();
    EXPECT_EQ(devservice::WaitForLog("register", 1, since).size(), 1u);
    WaitSignedIn();
}

TEST_F(LoginWindowTest, PlaceholdersLeaveAndReturnWithTheFocusAndThePasswordIsMasked) {
    RememberAccount("vexatest", "vexa1234");
    Start();
    WaitSignedIn();
    SignOut();

    Type(IDC_LOGIN_ACCOUNT, "");
    Type(IDC_LOGIN_PASSWORD, "");
    SetFocus(Item(IDC_LOGIN_ACCOUNT));
    SetFocus(Item(IDC_LOGIN_PASSWORD));  // the account field loses the focus empty
    EXPECT_EQ(Text(Item(IDC_LOGIN_ACCOUNT)), "請輸入帳號");
    EXPECT_TRUE(login->accountEdit.placeholderShown);
    SetFocus(Item(IDC_LOGIN_ACCOUNT));  // and now the password field
    EXPECT_EQ(Text(Item(IDC_LOGIN_PASSWORD)), "請輸入密碼");
    EXPECT_TRUE(login->passwordEdit.placeholderShown);
    EXPECT_EQ(SendMessageW(Item(IDC_LOGIN_PASSWORD), EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(Text(Item(IDC_LOGIN_ACCOUNT)), "");  // gaining the focus empties the placeholder

    SetFocus(Item(IDC_LOGIN_PASSWORD));
    EXPECT_EQ(Text(Item(IDC_LOGIN_PASSWORD)), "");
    EXPECT_NE(SendMessageW(Item(IDC_LOGIN_PASSWORD), EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(login->accountEdit.maxLength, 7);
    EXPECT_EQ(login->passwordEdit.maxLength, 6);
}

// Each field's text, as the control holds it, is on the screen where the field stands,
// and stays there when the frame behind the field paints again.
void ExpectFieldsDrawn(HWND login) {
    for (int id : {IDC_LOGIN_ACCOUNT, IDC_LOGIN_PASSWORD}) {
        HWND field = GetDlgItem(login, id);
        if (Text(field).empty()) continue;
        SCOPED_TRACE(Text(field));
        EXPECT_GE(WaitForInk(field, kTextInk), kTextInk) << "not drawn when the window showed";
        HWND frame = GetDlgItem(login, id == IDC_LOGIN_ACCOUNT ? IDC_LOGIN_ACCOUNT_FRAME : IDC_LOGIN_PASSWORD_FRAME);
        RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        PumpPending();
        EXPECT_GE(WaitForInk(field, kTextInk), kTextInk) << "covered by its frame";
    }
}

// The fields are filled while the window is hidden, or shown but not yet painted: the
// first start's placeholder, and the account after switching account.
TEST_F(LoginWindowTest, FieldsShowWhatTheyHoldOnAFirstStartAndAfterSwitchingAccount) {
    ASSERT_TRUE(devservice::Set("delay.register=2"));
    Start();
    ASSERT_TRUE(PumpUntil([&] { return Tip() == "自動注冊並登陸..."; }, 5000)) << "tip: " << Tip();
    EXPECT_EQ(Text(Item(IDC_LOGIN_PASSWORD)), "請輸入密碼");
    {
        SCOPED_TRACE("a first start");
        ExpectFieldsDrawn(Login());
    }
    WaitSignedIn();
    const User user = VPN::GetInstance()->DataManagerForTesting()->GetUser();
    SignOut();
    EXPECT_EQ(Text(Item(IDC_LOGIN_ACCOUNT)), user.GetUserName());
    EXPECT_EQ(Text(Item(IDC_LOGIN_PASSWORD)), user.GetPassword());
    SCOPED_TRACE("after switching account");
    ExpectFieldsDrawn(Login());
}

// An automatic sign-in puts the stored account into the fields before the window's first
// paint; they show it while the sign-in waits for its answer.
TEST_F(LoginWindowTest, FieldsShowTheStoredAccountDuringAnAutomaticSignIn) {
    RememberAccount("1234567", "123456");
    ASSERT_TRUE(devservice::Set("delay.login=2"));
    Start();
    ASSERT_TRUE(PumpUntil([&] { return VPN::GetInstance()->loginInProgress; }, 5000)) << "tip: " << Tip();
    EXPECT_EQ(Text(Item(IDC_LOGIN_ACCOUNT)), "1234567");
    EXPECT_EQ(Text(Item(IDC_LOGIN_PASSWORD)), "123456");
    ExpectFieldsDrawn(Login());
}

// The tip line's box reaches 4 pixels into the version's: showing a text there leaves the
// version as it was drawn.
TEST_F(LoginWindowTest, TheVersionStaysWholeWhenTheTipLineShowsAText) {
    RememberAccount("vexatest", "vexa1234");
    Start();
    WaitSignedIn();
    SignOut();  // shown afresh, the tip line empty
    HWND version = Item(IDC_LOGIN_VERSION);
    ASSERT_EQ(Text(version), "V1.15");
    ASSERT_GE(WaitForInk(version, kTextInk), kTextInk);
    PumpFor(300);
    RECT box{};
    GetWindowRect(version, &box);
    const std::vector<COLORREF> whole = ScreenPixels(box);
    login->SetTipText("賬號已在其他設備登入,請重新登錄!");
    EXPECT_GE(WaitForInk(Item(IDC_LOGIN_TIP), kTextInk), kTextInk);
    PumpFor(300);
    const std::vector<COLORREF> now = ScreenPixels(box);
    ASSERT_EQ(now.size(), whole.size());
    int changed = 0;
    for (size_t i = 0; i < now.size(); ++i) changed += now[i] != whole[i];
    EXPECT_EQ(changed, 0) << "pixels of the version changed";
}

// Where two shown controls of a window overlap, the lower one clips its siblings: when a
// window shows, the upper one paints first, and an unclipped lower one would paint over it.
void ExpectNoSiblingPaintsOver(HWND parent, const std::string& where) {
    std::vector<HWND> children;  // shown ones (by their own flag), from the top of the z-order down
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) children.push_back(c);
    for (size_t lower = 1; lower < children.size(); ++lower) {
        if (GetWindowLongW(children[lower], GWL_STYLE) & WS_CLIPSIBLINGS) continue;
        RECT below{};
        GetWindowRect(children[lower], &below);
        for (size_t upper = 0; upper < lower; ++upper) {
            RECT above{}, both{};
            GetWindowRect(children[upper], &above);
            EXPECT_FALSE(IntersectRect(&both, &above, &below))
                << where << ": control " << GetDlgCtrlID(children[lower]) << " paints over control "
                << GetDlgCtrlID(children[upper]) << " above it";
        }
    }
    for (HWND c : children)
        if (GetWindow(c, GW_CHILD)) ExpectNoSiblingPaintsOver(c, where + " / panel " + std::to_string(GetDlgCtrlID(c)));
}

BOOL CALLBACK CheckWindow(HWND window, LPARAM) {
    const auto* dialog = dynamic_cast<kit::Dialog*>(kit::Window::FromHandle(window));
    ExpectNoSiblingPaintsOver(window, "window " + std::to_string(dialog ? dialog->GetTemplateId() : 0));
    return TRUE;
}

// Every window of the program exists once the login window does.
TEST_F(LoginWindowTest, NoControlOfAnyWindowPaintsOverTheOneAboveIt) {
    Start();
    PumpFor(200);
    EnumThreadWindows(GetCurrentThreadId(), CheckWindow, 0);
}

// Records that the system's move loop ran for a window.
HWND movedWindow = nullptr;
bool moveLoopRan = false;
LRESULT CALLBACK WatchMoveLoop(int code, WPARAM w, LPARAM l) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(l);
    if (code == HC_ACTION && call->hwnd == movedWindow && call->message == WM_ENTERSIZEMOVE) moveLoopRan = true;
    return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(LoginWindowTest, ASignInResultArrivingWhileTheWindowIsDraggedIsHandledOnce) {
    RememberAccount("vexatest", "vexa1234");
    Start();
    WaitSignedIn();
    SignOut();

    ErrorInfo refusal;
    refusal.SetMessage("賬號或密碼錯誤");
    refusal.SetSuccess(false);
    movedWindow = Login();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMoveLoop, nullptr, GetCurrentThreadId());
    // The result comes while the user holds the window: the system's move loop, not our
    // pump, takes it from the queue. Enter ends the loop afterwards.
    PostMessageW(Login(), WM_LOGIN_STARTED, 0, 0);
    PostMessageW(Login(), WM_LOGIN_RESULT, 0, reinterpret_cast<LPARAM>(new ErrorInfo(refusal)));
    PostMessageW(Login(), WM_KEYDOWN, VK_RETURN, 0);
    RECT at{};
    GetWindowRect(Login(), &at);
    SendMessageW(Login(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.left + 150, at.top + 20));
    UnhookWindowsHookEx(hook);

    ASSERT_TRUE(moveLoopRan);
    EXPECT_FALSE(VPN::GetInstance()->loginInProgress);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(Item(IDC_LOGIN_BUTTON), STM_GETIMAGE, IMAGE_BITMAP, 0)),
              login->loginImage.Get());
    // Handled once, with the text its result carried.
    EXPECT_EQ(Tip(), "賬號或密碼錯誤");
}

// Counts the timer ticks a window takes from the queue.
HWND timedWindow = nullptr;
int timerTicks = 0;
LRESULT CALLBACK CountTimerTicks(int code, WPARAM w, LPARAM l) {
    const MSG* msg = reinterpret_cast<const MSG*>(l);
    if (code == HC_ACTION && w == PM_REMOVE && msg->hwnd == timedWindow && msg->message == WM_TIMER &&
        (msg->wParam == CQxVPNDlg::kUploadTimer || msg->wParam == CQxVPNDlg::kCheckTimer))
        ++timerTicks;
    return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(LoginWindowTest, PeriodsFromTheServiceBecomeTimersOnlyWhenUsable) {
    RememberAccount("vexatest", "vexa1234");
    Start();
    WaitSignedIn();
    timedWindow = Login();
    timerTicks = 0;
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, CountTimerTicks, nullptr, GetCurrentThreadId());
    // No interval in the answer, a negative one, one that wraps when made milliseconds.
    PostMessageW(Login(), WM_SET_UPLOAD_TIMER, 1, 0);
    PostMessageW(Login(), WM_SET_CHECK_TIMER, 1, -3);
    PumpFor(1500);
    EXPECT_EQ(timerTicks, 0) << "a timer ran faster than the fallback periods";
    EXPECT_EQ(login->checkPeriod, CQxVPNDlg::kDefaultCheckSeconds);
    struct Case {
        LPARAM period;
        int32_t used;
    } checks[] = {{0, 10}, {30, 30}, {4294967, 10}, {-30, 10}, {1, 1}};
    for (const Case& c : checks) {
        PostMessageW(Login(), WM_CHECK_USER_RESULT, 1, c.period);
        PumpFor(50);
        EXPECT_EQ(login->checkPeriod, c.used) << c.period;
    }
    UnhookWindowsHookEx(hook);
    PostMessageW(Login(), WM_SET_CHECK_TIMER, 0, 0);
    PumpFor(50);
}

// An account check answered after the sign-out starts no check timer again and changes
// nothing.
TEST_F(LoginWindowTest, AccountCheckResultsAfterTheSignOutAreIgnored) {
    RememberAccount("vexatest", "vexa1234");
    Start();
    WaitSignedIn();
    SignOut();
    const int32_t period = login->checkPeriod;
    struct Result {
        WPARAM usable;
        LPARAM period;
    } results[] = {{1, 30}, {1, 0}, {0, 15}};
    for (const Result& r : results) {
        SCOPED_TRACE(r.period);
        PostMessageW(Login(), WM_CHECK_USER_RESULT, r.usable, r.period);
        PumpFor(100);
        EXPECT_EQ(KillTimer(Login(), CQxVPNDlg::kCheckTimer), FALSE);
        EXPECT_EQ(login->checkPeriod, period);
    }
    EXPECT_FALSE(VPN::GetInstance()->loggedIn);
}

TEST_F(LoginWindowTest, AccountCheckResultsReachTheMainWindow) {
    RememberAccount("vexatest", "vexa1234");
    Start();
    WaitSignedIn();
    CDlgMain& main = *login->mainDialog;
    // The start-up applied the purchase switch to the buy link.
    EXPECT_EQ(IsWindowVisible(GetDlgItem(main.userPanel->GetSafeHwnd(), IDC_USER_BUY)) != FALSE,
              IsPurchaseEnabled());

    // Nine failures, a success, then ten failures in a row: the tenth shows the error.
    for (int i = 0; i < 9; ++i) PostMessageW(Login(), WM_CHECK_FAILED, 0, 0);
    PostMessageW(Login(), WM_CHECK_USER_RESULT, 1, 20);
    for (int i = 0; i < 9; ++i) PostMessageW(Login(), WM_CHECK_FAILED, 0, 0);
    PumpFor(300);
    EXPECT_EQ(Text(GetDlgItem(Main(), IDC_MAIN_TIPS)), "");
    EXPECT_EQ(VPN::GetInstance()->GetFailures(), 9);
    PostMessageW(Login(), WM_CHECK_FAILED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Text(GetDlgItem(Main(), IDC_MAIN_TIPS)) == "網絡錯誤"; }, 3000));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(Main(), IDC_MAIN_TIPS_ICON)));
    EXPECT_EQ(VPN::GetInstance()->GetFailures(), 0);

    // The service stopped: with purchasing on, the expiry panel comes over the window.
    Configure::GetInstance()->GetUrlConfig()->SetStoreCheck("0.9");
    ASSERT_TRUE(IsPurchaseEnabled());
    PostMessageW(Login(), WM_CHECK_USER_STOPPED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(main.timeupPanel->GetSafeHwnd()) != FALSE; }, 3000));
    EXPECT_TRUE(IsWindowVisible(main.greyOverlay));
    PostMessageW(Main(), WM_TIMEUP_CLOSED, 0, 0);
    PumpFor(100);
    EXPECT_FALSE(IsWindowVisible(main.greyOverlay));

    // An active notice shows above the main window, and is asked for again every minute.
    Notice notice;
    notice.SetContent("notice text");
    notice.SetPopup(1);
    notice.SetEndDateTime("2099-01-01 00:00:00");
    ASSERT_TRUE(VPN::GetInstance()->DataManagerForTesting()->SetNotice(notice));
    PostMessageW(Login(), WM_NOTICE_UPDATED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(login->notice->GetSafeHwnd()) != FALSE; }, 3000));
    EXPECT_NE(KillTimer(login->notice->GetSafeHwnd(), CDlgNotice::kNoticeTimer), 0);

    // Refused by the service: every window but the login window goes, with the reason.
    PostMessageW(Login(), WM_CHECK_USER_REFUSED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Login()) && !IsWindowVisible(Main()); }, 5000));
    EXPECT_EQ(Tip(), "賬號已在其他設備登入,請重新登錄!");
    EXPECT_FALSE(VPN::GetInstance()->loggedIn);

    // Kicked out while the change-password window is open: the login window stays alone.
    main.changePasswordDialog->ShowDialog();
    ASSERT_TRUE(IsWindowVisible(main.changePasswordDialog->GetSafeHwnd()));
    PostMessageW(Login(), WM_KICKED_OUT, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(main.changePasswordDialog->GetSafeHwnd()); }, 3000));
    EXPECT_TRUE(IsWindowVisible(Login()));
    EXPECT_FALSE(IsWindowVisible(Main()));
    EXPECT_FALSE(IsWindowVisible(main.changePasswordDialog->shadow->GetSafeHwnd()));
    EXPECT_EQ(Tip(), "賬號已在其他設備登入,請重新登錄!");
}

// The end of the Windows session: asked, the window says yes at once; told that it was
// called off, nothing changes; told that it comes, every window is hidden, the facade is
// ended (a connect does nothing) and the loop is asked to end.
TEST_F(LoginWindowTest, TheEndOfTheSessionEndsTheProgramUnlessCalledOff) {
    Start();
    WaitSignedIn();
    EXPECT_EQ(SendMessageW(Login(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(Login(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    int quits = 0;
    PumpUntil([] { return false; }, 300, &quits);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(SignedIn());

    const int since = devservice::NextSeq();
    SendMessageW(Login(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(IsWindowVisible(Main()));
    EXPECT_FALSE(IsWindowVisible(Login()));
    ASSERT_TRUE(PumpUntil([&] { return quits > 0; }, 2000, &quits));
    EXPECT_FALSE(VPN::Exists());
    PumpFor(500);
    EXPECT_TRUE(devservice::Log("startvpn", since).empty());
    EXPECT_FALSE(IsWindowVisible(Login()));
}

// A close while connected waits for the connection's last reports on a thread of its
// own: meanwhile the window answers the end of the Windows session at once, and that end
// shortens the bound the close gave the program's end.
TEST_F(LoginWindowTest, TheEndOfTheSessionIsAnsweredWhileACloseWaitsForItsReports) {
    RememberAccount("vexatest", "vexa1234");
    Start();
    WaitSignedIn();
    VPN::GetInstance()->Connect();
    ASSERT_EQ(devservice::WaitForLog("startvpn", 1).size(), 1u);
    // Answered at once: the end of this connection is reported by its number.
    PumpFor(1000);
    ASSERT_TRUE(devservice::Set("delay.stopvpn=3"));
    std::vector<unsigned long> bounds;
    login->boundEnd = [&](unsigned long ms) { bounds.push_back(ms); };

    const HWND window = Login();
    LRESULT asked = FALSE;
    DWORD answeredInMs = 0;
    BOOL told = FALSE;
    std::thread session([&] {
        // The close's end is waiting for the disconnect report's answer.
        devservice::WaitForLog("stopvpn", 1);
        Sleep(300);
        const DWORD sent = GetTickCount();
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 1000, &answer))
            asked = static_cast<LRESULT>(answer);
        answeredInMs = GetTickCount() - sent;
        told = SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer) != 0;
    });
    const DWORD closed = GetTickCount();
    login.reset();
    const DWORD endedInMs = GetTickCount() - closed;
    session.join();

    EXPECT_EQ(asked, TRUE);
    EXPECT_LT(answeredInMs, 500u);
    EXPECT_TRUE(told);
    EXPECT_EQ(bounds, (std::vector<unsigned long>{CQxVPNDlg::kCloseReportWaitMs + CQxVPNDlg::kEndGraceMs,
                                                  CQxVPNDlg::kSessionEndReportWaitMs + CQxVPNDlg::kEndGraceMs}));
    // The report was waited for, and answered.
    EXPECT_GE(endedInMs, 3000u);
    EXPECT_FALSE(VPN::Exists());
    const auto stops = devservice::Log("stopvpn");
    ASSERT_EQ(stops.size(), 1u);
}

TEST_F(LoginWindowTest, EscapeEndsTheLoopAndClosingDeletesTheFacade) {
    Start();
    PumpFor(200);
    MSG key{Item(IDC_LOGIN_ACCOUNT), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    kit::PumpMessage(key);
    int quits = 0;
    ASSERT_TRUE(PumpUntil([&] { return quits > 0; }, 2000, &quits));
    EXPECT_TRUE(VPN::Exists());
    login.reset();
    EXPECT_FALSE(VPN::Exists());
    EXPECT_EQ(MainWindowHandle, nullptr);
}

}  // namespace

