#pragma once
#include <memory>
#include <string>

#include "ui/edit_kv.h"
#include "ui/kit/control.h"
#include "ui/kit/gdi.h"
#include "ui/kv_dialog_ex.h"
#include "ui/login_params.h"
#include "ui/login_thread_state.h"
#include "ui/static_kv.h"

class CDlgMain;
class CDlgNotice;
class CDlgTips;
class CShadow;
class DataManager;
class TaskManager;
class VPN;

// The first window of the client and the receiver of every result message: it starts the
// client, signs in (or registers the device), shows the main page once signed in, and
// stays alive, hidden, dispatching results to the other windows until the program ends.
class CQxVPNDlg : public CKvDialogEx {
public:
    static constexpr UINT kTemplateId = 102;
    static constexpr UINT_PTR kUploadTimer = 1;
    static constexpr UINT_PTR kFillTimer = 2;
    static constexpr UINT_PTR kCheckTimer = 7;
    static constexpr UINT_PTR kTipsTimer = 19;
    // Window-internal: a sign-in (w = 0) or registration (w = 1) thread gave up waiting
    // for the service's addresses.
    static constexpr UINT kConfigWaitTimedOut = WM_USER + 3150;
    static constexpr DWORD kConfigWaitMs = 6000;
    // Periods when the service sends none that a timer can use.
    static constexpr int32_t kDefaultCheckSeconds = 10;
    static constexpr int32_t kDefaultUploadSeconds = 60;

    CQxVPNDlg();
    ~CQxVPNDlg() override;

    void ShowDialog() override;
    void HideDialog() override;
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
    void OnLoginResult(bool ok);
    void Logout();
    void OnKickedOut();
    void OnForgetPasswordResult(bool ok);
    void OnCheckFailed();
    void OnCheckUserResult(WPARAM usable, LPARAM period);
    void SetCheckTimer(WPARAM on, LPARAM period);
    void SetUploadTimer(WPARAM on, LPARAM period);
    void StartVersionCheck();

    static void LoginThread(LoginParams params, std::shared_ptr<LoginThreadState> state);
    static void RegisterThread(std::shared_ptr<LoginThreadState> state);
    static void TickerThread(std::shared_ptr<LoginThreadState> state);
    static void ForgetPasswordThread(std::shared_ptr<LoginThreadState> state);
    static DWORD WINAPI VersionCheckThread(LPVOID);

    // Set once per process: the first sign-in, address-service answer and cache load.
    static bool FirstLoginSucceeded;
    static bool UrlConfigReadySeen;
    static bool CacheLoadedSeen;

    HICON icon = nullptr;
    bool shadowShown = false;
    std::unique_ptr<CShadow> shadow;
    std::unique_ptr<CDlgTips> tips;
    std::unique_ptr<CDlgMain> mainDialog;
    std::unique_ptr<CDlgNotice> notice;
    HANDLE versionThread = nullptr;
    std::wstring accountText;
    std::wstring passwordText;
    kit::Bitmap loginImage;
    kit::Bitmap loginBusyImage;
    CStaticKv loginButton;
    CEditKv accountEdit;
    CEditKv passwordEdit;
    int32_t checkPeriod = 0;
    std::shared_ptr<LoginThreadState> threadState;
    std::unique_ptr<LoginParams> loginParams;
    kit::Control logo;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void CreateOwnedWindows();
    void DoDataExchange();
    void OnLoginButton();
    void OnForgetPassword();
    void OnTimer(UINT_PTR id);
    void OnCacheLoaded(WPARAM ok);
    void OnUrlConfigReady();
    void OnConfigWaitTimedOut(bool registration);
    void OnLoginTick();
    void StopConnection();
    void ShowLoginImage(bool busy);
    void ShowPlaceholder(CEditKv& edit, const char* placeholder);
    void UpdatePasswordMask();
    void StartLoginThread();
    std::wstring FieldText(const CEditKv& edit) const;

    kit::Bitmap logoImage;
    kit::Bitmap fieldFrameImage;
    kit::Bitmap tipIconImage;
};
