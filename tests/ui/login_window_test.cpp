// The login window on a real desktop, over the real facade, registry and working folder,
// against the development service: start-up (registration or sign-in with the stored
// account), the dispatcher's reactions to the results, the field checks and closing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/messages.h"
#include "connection/vpn.h"
#include "foundation/ansi_text.h"
#include "foundation/reg_cache.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/path_store.h"
#include "resources/login_resource_ids.h"
#include "tests/client/devservice_control.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dlg_login.h"
#include "ui/dlg_main.h"
#include "ui/dlg_tip.h"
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
    const std::string cache = VPN::GetInstance()->dataManager->GetPathStore().GetCacheDbPath();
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
    ASSERT_TRUE(vpn->dataManager->SetUrlConfig(config));
    ASSERT_TRUE(vpn->dataManager->SaveUrlConfigToCache());
    User user;
    user.SetUserName(name);
    user.SetPassword(password);
    user.SetValid(true);
    ASSERT_TRUE(vpn->dataManager->SetUser(user));
    ASSERT_TRUE(vpn->dataManager->SaveUserToCache());
    VPN::DestroyInstance();
    ResetUrlConfig();
}

// Runs this thread's messages until `done` holds or `ms` have passed, looking after every
// message (a window that hides itself on a timer is seen before it does); quit messages
// are counted, not obeyed.
bool PumpUntil(const std::function<bool()>& done, DWORD ms, int* quits = nullptr) {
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
            if (done()) return true;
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
    void WaitSignedIn() { ASSERT_TRUE(PumpUntil([&] { return SignedIn(); }, 30000)) << "tip: " << Tip(); }

    // Back to the login window the way the main window's "switch account" gets there.
    void SignOut() {
        PostMessageW(Login(), WM_LOGOUT, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Login()) && !IsWindowVisible(Main()); }, 5000));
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
    const User user = VPN::GetInstance()->dataManager->GetUser();
    ASSERT_TRUE(user.IsValid());
    ASSERT_FALSE(user.GetUserName().empty());
    // A free account's first sign-in shows the free plan's tip.
    EXPECT_EQ(user.GetVip(), 0);
    EXPECT_TRUE(IsWindowVisible(login->tips->GetSafeHwnd()));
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
    EXPECT_EQ(VPN::GetInstance()->dataManager->GetUser().GetUserName(), "vexatest");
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
    // The text was taken: a second failure without a new text shows nothing stale.
    EXPECT_EQ(VPN::GetInstance()->dataManager->TakeErrorMessage(), "");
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
    VPN::GetInstance()->dataManager->SetErrorInfo(refusal);
    movedWindow = Login();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchMoveLoop, nullptr, GetCurrentThreadId());
    // The result comes while the user holds the window: the system's move loop, not our
    // pump, takes it from the queue. Enter ends the loop afterwards.
    PostMessageW(Login(), WM_LOGIN_STARTED, 0, 0);
    PostMessageW(Login(), WM_LOGIN_RESULT, 0, 0);
    PostMessageW(Login(), WM_KEYDOWN, VK_RETURN, 0);
    RECT at{};
    GetWindowRect(Login(), &at);
    SendMessageW(Login(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.left + 150, at.top + 20));
    UnhookWindowsHookEx(hook);

    ASSERT_TRUE(moveLoopRan);
    EXPECT_FALSE(VPN::GetInstance()->loginInProgress);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(Item(IDC_LOGIN_BUTTON), STM_GETIMAGE, IMAGE_BITMAP, 0)),
              login->loginImage.Get());
    // Handled once: a second handling would have found the text taken and emptied the line.
    EXPECT_EQ(Tip(), "賬號或密碼錯誤");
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
