// What the login window does with the messages posted to it: the dispatcher's table, the
// reactions of its own, and its timers.
#include "ui/dlg_login.h"

#include "client/messages.h"
#include "client/result_message.h"
#include "connection/vpn.h"
#include "model/server_selecter.h"
#include "ui/dlg_buy_record.h"
#include "ui/dlg_change_password.h"
#include "ui/dlg_main.h"
#include "ui/dlg_notice.h"
#include "ui/dlg_service.h"
#include "ui/dlg_tip.h"
#include "ui/live_facade.h"
#include "ui/login_tip_texts.h"
#include "ui/network_alive.h"
#include "ui/service_period.h"

// --- the dispatcher ----------------------------------------------------------------------

// One row for each message something posts to this window: its own reactions, and the
// results it hands to the one window each is for (resolved when the windows are made).
const CQxVPNDlg::Reaction CQxVPNDlg::kReactions[] = {
    {WM_LOGOUT, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.Logout(); }},
    {WM_SET_CHECK_TIMER, [](CQxVPNDlg& d, WPARAM w, LPARAM l) { d.SetCheckTimer(w, l); }},
    {WM_SET_UPLOAD_TIMER, [](CQxVPNDlg& d, WPARAM w, LPARAM l) { d.SetUploadTimer(w, l); }},
    {WM_LOGIN_STARTED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.OnLoginStarted(); }},
    {WM_LOGIN_RESULT, [](CQxVPNDlg& d, WPARAM w, LPARAM l) {
         VPN::GetInstance()->loginInProgress = false;
         d.OnLoginResult(w == 1, TakeResultInfo(l).GetMessage());
     }},
    {WM_FORGET_PASSWORD_RESULT, [](CQxVPNDlg& d, WPARAM w, LPARAM l) {
         VPN::GetInstance()->loginInProgress = false;
         d.OnForgetPasswordResult(w == 1, TakeResultInfo(l).GetMessage());
     }},
    {WM_CACHE_LOADED, [](CQxVPNDlg& d, WPARAM w, LPARAM) { d.OnCacheLoaded(w); }},
    {WM_URLCONFIG_READY, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.OnUrlConfigReady(); }},
    // No visible reaction: the answer is dropped.
    {WM_URLCONFIG_FAILED, [](CQxVPNDlg&, WPARAM, LPARAM) { IsNetworkAlive(); }},
    {WM_USER_UPDATED, [](CQxVPNDlg& d, WPARAM, LPARAM) {
         d.mainDialog->RefreshData();
         VPN::GetInstance()->SaveUserCache();
     }},
    {WM_SERVER_GROUPS_UPDATED, [](CQxVPNDlg&, WPARAM, LPARAM) { VPN::GetInstance()->DownloadMissingGroupImages(); }},
    {WM_CHECK_USER_RESULT, [](CQxVPNDlg& d, WPARAM w, LPARAM l) { d.OnCheckUserResult(w, l); }},
    {WM_CHECK_FAILED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.OnCheckFailed(); }},
    {WM_CHECK_USER_DOWNGRADED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.OnCheckUserDowngraded(); }},
    {WM_CHECK_USER_STOPPED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.OnCheckUserStopped(); }},
    {WM_CHECK_USER_REFUSED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.OnCheckUserRefused(); }},
    {WM_KICKED_OUT, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.OnKickedOut(); }},
    {WM_NETWORK_ERROR, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.OnNetworkError(); }},
    // Results for the other windows.
    {WM_PROXY_STATE_CHANGED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.mainDialog->RefreshConnectState(); }},
    {WM_CONNECTION_FAILED,
     [](CQxVPNDlg& d, WPARAM w, LPARAM) { d.mainDialog->OnConnectionFailed(static_cast<uint32_t>(w)); }},
    {WM_REFRESH_USER_RESULT, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.mainDialog->RefreshUserPanel(); }},
    {WM_TRAFFIC_UPDATED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.mainDialog->RefreshUserPanel(); }},
    {WM_CHANGE_PASSWORD_RESULT, [](CQxVPNDlg& d, WPARAM w, LPARAM l) { d.changePasswordWindow->OnChangeResult(w == 1, TakeResultInfo(l)); }},
    {WM_SERVICE_LIST_UPDATED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.servicesWindow->RefreshData(); }},
    {WM_BUY_RECORDS_UPDATED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.recordsWindow->RefreshData(); }},
    {WM_NOTICE_UPDATED, [](CQxVPNDlg& d, WPARAM, LPARAM) { d.notice->RefreshNotice(); }},
};

void CQxVPNDlg::OnUserMessage(MSG* msg) {
    if (ending || !LiveFacade() || !mainDialog) {
        // Nobody reads the result now, but the text it carries is ours to free.
        if (CarriesResultText(msg->message)) TakeResultInfo(msg->lParam);
        return;
    }
    for (const Reaction& reaction : kReactions) {
        if (reaction.id != msg->message) continue;
        reaction.react(*this, msg->wParam, msg->lParam);
        return;
    }
}

void CQxVPNDlg::OnLoginStarted() {
    VPN::GetInstance()->loginInProgress = true;
    SetTipText("");
    ShowLoginImage(true);
}

void CQxVPNDlg::OnNetworkError() {
    ShowLoginImage(false);
    VPN::GetInstance()->loginInProgress = false;
    SetTipText(kNetworkError);
    PostMessageW(mainDialog->GetSafeHwnd(), WM_NETWORK_ERROR_SHOWN, 0, 0);
}

// A downgraded account keeps to the free groups, has its plan read again and its traffic
// uploaded, and its connection ends as a stopped one's does.
void CQxVPNDlg::OnCheckUserDowngraded() {
    VPN* vpn = VPN::GetInstance();
    if (vpn->selecter) vpn->selecter->EnsureFreeGroup();
    vpn->StartRefreshUserData();
    vpn->Post(WM_SET_UPLOAD_TIMER, 1, 20);
    OnCheckUserStopped();
}

void CQxVPNDlg::OnCheckUserStopped() {
    VPN* vpn = VPN::GetInstance();
    if (!vpn->loggedIn) return;
    vpn->Disconnect();
    mainDialog->RefreshData();
    PostMessageW(mainDialog->GetSafeHwnd(), WM_CONNECTION_STOPPED, 0, 0);
}

void CQxVPNDlg::OnCheckUserRefused() {
    VPN* vpn = VPN::GetInstance();
    if (!vpn->loggedIn) return;
    vpn->OnLoggedOut();
    mainDialog->RefreshData();
    PostMessageW(mainDialog->GetSafeHwnd(), WM_CHECK_USER_REFUSED, 0, 0);
}

void CQxVPNDlg::OnLoginTick() {
    if (!FieldText(accountEdit).empty() && !FieldText(passwordEdit).empty()) {
        SetTipText(kSigningIn);
        return;
    }
    SetTipText(kLoadingUser);
    if (!loginParams->account.empty() && !loginParams->password.empty()) {
        SetAccountText(loginParams->account);
        SetPasswordText(loginParams->password);
    }
}

void CQxVPNDlg::OnCacheLoaded(WPARAM ok) {
    if (CacheLoadedSeen) return;
    // The start-up fill is overtaken: what follows sets the fields itself, and a fill that
    // a busy start delayed until now would wipe the tip line of the sign-in begun here.
    KillTimer(hwnd, kFillTimer);
    VPN* vpn = VPN::GetInstance();
    startupDone = true;
    PostMessageW(mainDialog->GetSafeHwnd(), WM_STARTUP_DONE, 0, 0);
    if (ok == 0) {
        ResetCredentials();
        SetTipText("");
        ShowLoginImage(false);
        vpn->loginInProgress = false;
        SetTipText(kNetworkError);
        return;
    }
    if (vpn->IsDataReady()) {
        vpn->LoadCache();
        const User user = vpn->GetUser();
        if (user.IsValid()) {
            SetAccountText(user.GetUserName());
            SetPasswordText(user.GetPassword());
        }
        ResetCredentials();
        SetTipText(kSigningInRemembered);
        StartSignIn();
    } else {
        SetTipText("");
        registering = true;
        vpn->loginInProgress = true;
        SetTipText("");
        ShowLoginImage(true);
        SetTipText(kRegistering);
        StartRegistration();
    }
    CacheLoadedSeen = true;
}

void CQxVPNDlg::OnUrlConfigReady() {
    // A sign-in or registration waiting for the addresses goes now.
    SendWaitingRequest();
    if (UrlConfigReadySeen) return;
    VPN* vpn = VPN::GetInstance();
    mainDialog->userPanel->RefreshData();
    PostMessageW(mainDialog->GetSafeHwnd(), WM_STARTUP_DONE, 0, 0);
    vpn->RequestNotice();
    vpn->ApplyRoutes();
    StartVersionCheck();
    UrlConfigReadySeen = true;
}

// --- named reactions ---------------------------------------------------------------------

void CQxVPNDlg::StopConnection() {
    if (VPN* vpn = LiveFacade()) vpn->Disconnect();
}

void CQxVPNDlg::OnLoginResult(bool ok, const std::string& error) {
    VPN* vpn = VPN::GetInstance();
    ResetCredentials();
    registering = false;
    // No tick comes after the result: it would cover the result's text.
    KillTimer(hwnd, kTickTimer);
    SetTipText("");
    ShowLoginImage(false);
    vpn->loginInProgress = false;
    if (!ok) {
        StopConnection();
        SetTipText(error);
        return;
    }
    if (!FirstLoginSucceeded) {
        const User user = vpn->GetUser();
        if (user.IsValid() && user.GetVip() == 0 && tips) {
            tips->SetTipText(kFreePlanTip);
            tips->FitHeightToText(kFreePlanTip);
            tips->ShowDialog();
            SetTimer(hwnd, kTipsTimer, 3000, nullptr);
        }
        FirstLoginSucceeded = true;
    }
    vpn->OnLoggedIn();
    mainDialog->ShowDialog();
    HideDialog();
}

void CQxVPNDlg::Logout() {
    // Signing out ends the connection, the check and the upload timers too.
    VPN::GetInstance()->OnLoggedOut();
    ShowDialog();
    mainDialog->HideDialog();
    SetFocus(accountEdit.GetSafeHwnd());
    ShowLoginImage(false);
    SetTipText("");
    ResetCredentials();
}

void CQxVPNDlg::OnKickedOut() {
    StopConnection();
    ShowDialog();
    mainDialog->HideDialog();
    mainDialog->changePasswordDialog->HideDialog();  // its account is gone
    SetFocus(accountEdit.GetSafeHwnd());
    ShowLoginImage(false);
    ResetCredentials();
    SetTipText(kKickedOut);
}

void CQxVPNDlg::OnForgetPasswordResult(bool ok, const std::string& error) {
    VPN* vpn = VPN::GetInstance();
    if (!ok) {
        SetTipText(error);
        return;
    }
    vpn->SaveUserCache();
    const User user = vpn->GetUser();
    if (user.IsValid()) {
        SetAccountText(user.GetUserName());
        SetPasswordText(user.GetPassword());
        loginParams->account = user.GetUserName();
        loginParams->password = user.GetPassword();
    }
    SetTipText("");
    StartSignIn();
}

void CQxVPNDlg::OnCheckFailed() {
    // The tenth failure in a row starts the count again.
    if (!VPN::GetInstance()->CountFailure()) return;
    PostMessageW(hwnd, WM_NETWORK_ERROR, 0, 0);
    StopConnection();
}

void CQxVPNDlg::OnCheckUserResult(WPARAM usable, LPARAM period) {
    VPN* vpn = VPN::GetInstance();
    // A check answered after the sign-out starts nothing again.
    if (!vpn->loggedIn) return;
    vpn->ResetFailures();
    vpn->SetUserEnabled(static_cast<int32_t>(usable));
    // The service's period, checked: a missing or unusable one means the default.
    const int32_t seconds = ServicePeriodSeconds(period, kDefaultCheckSeconds);
    if (seconds != checkPeriod) {
        checkPeriod = seconds;
        KillTimer(hwnd, kCheckTimer);
        SetTimer(hwnd, kCheckTimer, PeriodMilliseconds(checkPeriod), nullptr);
    }
    if (usable == 0) StopConnection();
}

void CQxVPNDlg::SetCheckTimer(WPARAM on, LPARAM period) {
    KillTimer(hwnd, kCheckTimer);
    if (on == 0) return;
    checkPeriod = ServicePeriodSeconds(period, kDefaultCheckSeconds);
    SetTimer(hwnd, kCheckTimer, PeriodMilliseconds(checkPeriod), nullptr);
}

void CQxVPNDlg::SetUploadTimer(WPARAM on, LPARAM period) {
    KillTimer(hwnd, kUploadTimer);
    if (on != 1) return;
    SetTimer(hwnd, kUploadTimer, PeriodMilliseconds(ServicePeriodSeconds(period, kDefaultUploadSeconds)), nullptr);
}

void CQxVPNDlg::OnTimer(UINT_PTR id) {
    VPN* vpn = LiveFacade();
    if (!vpn) return;
    if (id == kUploadTimer) {
        OutputDebugStringA("UploadUserTraffic\n");
        if (vpn->UploadUserTraffic()) mainDialog->RefreshData();
    } else if (id == kFillTimer) {
        KillTimer(hwnd, kFillTimer);
        FillCredentialsFromUser();
    } else if (id == kCheckTimer) {
        vpn->CheckAccount();
    } else if (id == kTipsTimer) {
        KillTimer(hwnd, kTipsTimer);
        if (tips) tips->HideDialog();
    } else if (id == kTickTimer) {
        OnTick();
    } else if (id == kConfigWaitTimer) {
        OnConfigWaitTimedOut();
    }
}
