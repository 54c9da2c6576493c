#pragma once
#include <atomic>
#include <string>

#include "client/vpn_task_handler.h"

class IConnectionEvents;
class IDataStore;
class IVpnTaskManager;

// The handlers of the account requests, all on the web worker, all but the re-login with
// the completion wait. Each is one row run by vpnTaskHandler; the result message carries
// the text the window shows (result_message.h).

// Sign-in: user and server groups stored, then WM_USER_UPDATED, WM_SERVER_GROUPS_UPDATED
// and WM_LOGIN_RESULT (1); a failure posts WM_LOGIN_RESULT (0) with its text.
class AccountLoginManager : public vpnTaskHandler {
public:
    AccountLoginManager(IDataStore* store, IVpnTaskManager* manager);

    // Both texts non-empty: the request is queued. Otherwise WM_LOGIN_RESULT (0) with
    // "賬號或密碼爲空" at once.
    void Start(const std::string& account, const std::string& password);

protected:
    AccountLoginManager(IDataStore* store, IVpnTaskManager* manager, const RequestRow& row);
};

// Sign-in again with the stored account: as the sign-in, ending with
// WM_REFRESH_USER_RESULT; a failed request reports as a failed sign-in. Its answer is
// taken whenever it comes.
class RefreshUserDataHandler : public AccountLoginManager {
public:
    RefreshUserDataHandler(IDataStore* store, IVpnTaskManager* manager);
};

// Automatic account for the device: as the sign-in; its failures read "注冊失敗" or the
// task's own text, never "網絡超時".
class DeviceRegisterManager : public vpnTaskHandler {
public:
    DeviceRegisterManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& keychain);
};

// Password change: WM_CHANGE_PASSWORD_RESULT with the service's text, or "修改成功" and
// the stored password replaced by the new one.
class ChangePasswordManager : public vpnTaskHandler {
public:
    ChangePasswordManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& account, const std::string& oldPassword, const std::string& newPassword);
};

// The account check while connected: WM_CHECK_USER_RESULT first, at most one of
// WM_CHECK_USER_REFUSED, _DOWNGRADED, _STOPPED, then WM_TRAFFIC_UPDATED; a refused or
// stopped account is disconnected. A failed check posts WM_CHECK_FAILED.
class CheckUserManager : public vpnTaskHandler {
public:
    CheckUserManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& account, const std::string& sessionId);

    void SetConnectionEvents(IConnectionEvents* events) { connectionEvents = events; }
    void Disconnect();

private:
    std::atomic<IConnectionEvents*> connectionEvents{nullptr};
};

// Account recovery for the device: the account and password from the answer replace the
// stored ones, then WM_USER_UPDATED and WM_FORGET_PASSWORD_RESULT (1).
class ForgetPasswordManager : public vpnTaskHandler {
public:
    ForgetPasswordManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& keychain);
};
