#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ui/edit_kv.h"
#include "ui/kit/control.h"
#include "ui/kit/gdi.h"
#include "ui/kv_dialog_ex.h"
#include "ui/login_params.h"
#include "ui/program_end_thread.h"
#include "ui/prompt_thread.h"
#include "ui/static_kv.h"

class CDlgChangePWD;
class CDlgMain;
class CDlgNotice;
class CDlgRecords;
class CDlgServices;
class CDlgTips;

// The first window of the client and the receiver of every result message: it starts the
// client, signs in (or registers the device), shows the main page once signed in, and
// stays alive, hidden, dispatching results to the other windows until the program ends.
class CQxVPNDlg : public CKvDialogEx {
public:
    static constexpr UINT kTemplateId = 102;
    static constexpr UINT_PTR kUploadTimer = 1;
    static constexpr UINT_PTR kFillTimer = 2;
    // Progress ticks of a sign-in before the first cache load, and of a registration.
    static constexpr UINT_PTR kTickTimer = 3;
    // One shot: a sign-in or registration waiting for the service's addresses gives up.
    static constexpr UINT_PTR kConfigWaitTimer = 4;
    static constexpr UINT_PTR kCheckTimer = 7;
    static constexpr UINT_PTR kTipsTimer = 19;
    static constexpr UINT kTickMs = 50;
    static constexpr UINT kConfigWaitMs = 6000;
    // How long the connection reports already posted may take at the program's end: a
    // close gives them some seconds; the end of the Windows session less, since Windows
    // ends a program that takes longer.
    static constexpr unsigned long kCloseReportWaitMs = 6000;
    static constexpr unsigned long kSessionEndReportWaitMs = 2000;
    // What the end may take beyond the reports' wait (the workers joined, the facade
    // freed) before the process is ended whatever it is doing.
    static constexpr unsigned long kEndGraceMs = 800;
    // Periods when the service sends none that a timer can use.
    static constexpr int32_t kDefaultCheckSeconds = 10;
    static constexpr int32_t kDefaultUploadSeconds = 60;

    CQxVPNDlg();
    ~CQxVPNDlg() override;

    void OnUserMessage(MSG* msg) override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void OnDestroyHook() override;
    void InitControls() override;

    void SetTipText(const std::string& text);
    void SetAccountText(const std::string& text);
    void SetPasswordText(const std::string& text);
    void SetVersionText(const std::string& version);
    void ResetCredentials();
    void FillCredentialsFromUser();
    // `error`: the failure's text, which the result message carried.
    void OnLoginResult(bool ok, const std::string& error);
    void Logout();
    void OnKickedOut();
    void OnForgetPasswordResult(bool ok, const std::string& error);
    void OnCheckFailed();
    void OnCheckUserResult(WPARAM usable, LPARAM period);
    void SetCheckTimer(WPARAM on, LPARAM period);
    void SetUploadTimer(WPARAM on, LPARAM period);
    void StartVersionCheck();

    // What waits for the service's addresses before it can be sent.
    enum class WaitingRequest { none, signIn, registration };

    // Set once per process: the first sign-in, address-service answer and cache load.
    static bool FirstLoginSucceeded;
    static bool UrlConfigReadySeen;
    static bool CacheLoadedSeen;

    HICON icon = nullptr;
    std::unique_ptr<CDlgTips> tips;
    std::unique_ptr<CDlgMain> mainDialog;
    std::unique_ptr<CDlgNotice> notice;
    // The main window's own windows that a result is for; not owned.
    CDlgServices* servicesWindow = nullptr;
    CDlgRecords* recordsWindow = nullptr;
    CDlgChangePWD* changePasswordWindow = nullptr;
    // Asks about a newer version in a message box; closed and joined with the window.
    PromptThread versionThread;
    // The part of the end after the windows are gone.
    ProgramEndThread endThread;
    // Called once at the program's end, when nothing of it is on screen any more and
    // before its last reports are waited for.
    std::function<void()> onWindowsGone;
    // Called when the end begins, and again when the end of the Windows session shortens
    // it: the process is to be gone within that many milliseconds whatever its threads do.
    std::function<void(unsigned long milliseconds)> boundEnd;
    kit::Bitmap loginImage;
    kit::Bitmap loginBusyImage;
    CStaticKv loginButton;
    CEditKv accountEdit;
    CEditKv passwordEdit;
    int32_t checkPeriod = 0;
    // The first successful cache load has been handled.
    bool startupDone = false;
    // An automatic registration runs: its result ends the ticks.
    bool registering = false;
    // The program is ending (EndProgram ran).
    bool ending = false;
    WaitingRequest waitingRequest = WaitingRequest::none;
    // The sign-in that waits, copied when it was asked for.
    LoginParams waitingSignIn;
    std::unique_ptr<LoginParams> loginParams;
    kit::Control logo;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // A posted message and what it does.
    struct Reaction {
        UINT id;
        void (*react)(CQxVPNDlg& window, WPARAM w, LPARAM l);
    };
    static const Reaction kReactions[];

    void CreateOwnedWindows();
    void DoDataExchange();
    void OnLoginButton();
    void OnForgetPassword();
    void OnTimer(UINT_PTR id);
    void OnLoginStarted();
    void OnNetworkError();
    void OnCheckUserDowngraded();
    void OnCheckUserStopped();
    void OnCheckUserRefused();
    void OnCacheLoaded(WPARAM ok);
    void OnUrlConfigReady();
    void OnLoginTick();
    void OnTick();
    void StartTicks();
    void StopConnection();
    // The program's end: the connection ended for good (ours off first), every window
    // hidden and the guard let go, then, on the end thread, up to `reportWaitMs` for the
    // last reports and the facade taken down, waited for here while the end of the
    // Windows session is answered. Results that arrive meanwhile change nothing. A later
    // call (the end of the session during a close) only shortens the bound and waits.
    void EndProgram(unsigned long reportWaitMs);
    void ShowLoginImage(bool busy);
    void ShowPlaceholder(CEditKv& edit, const char* placeholder);
    void UpdatePasswordMask();
    void StartSignIn();
    void StartRegistration();
    void SendSignIn(const LoginParams& params);
    void SendRegistration();
    void WaitForAddresses(WaitingRequest request);
    void SendWaitingRequest();
    void OnConfigWaitTimedOut();
    std::wstring FieldText(const CEditKv& edit) const;

    kit::Bitmap logoImage;
    kit::Bitmap fieldFrameImage;
    kit::Bitmap tipIconImage;
};
