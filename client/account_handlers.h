#pragma once
#include <windows.h>

#include <atomic>
#include <string>

#include "client/vpn_task_handler.h"

class IDataStore;
class IVpnTaskManager;
class webTask;

// The handlers of the account requests, all on the web worker. Each failure is stored as
// an ErrorInfo of the handler's kind before its result message is posted.

// Sign-in: user and server groups stored, then WM_USER_UPDATED, WM_SERVER_GROUPS_UPDATED
// and WM_LOGIN_RESULT (1, 0); a failure stores its text and posts WM_LOGIN_RESULT (0, 0).
class AccountLoginManager : public vpnTaskHandler {
public:
    AccountLoginManager(IDataStore* store, IVpnTaskManager* manager);

    // Both texts non-empty: the request is queued. Otherwise "賬號或密碼爲空" and
    // WM_LOGIN_RESULT (0, 0) at once.
    void Start(const std::string& account, const std::string& password);

    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;
};

// Sign-in again with the stored account: as the sign-in, ending with
// WM_REFRESH_USER_RESULT; a failed request reports as a failed sign-in.
class RefreshUserDataHandler : public AccountLoginManager {
public:
    using AccountLoginManager::AccountLoginManager;
    bool OnTaskSucceeded(XTask* task) override;
};

// Automatic account for the device: as the sign-in; its failures read "注冊失敗" or the
// task's own text, never "網絡超時".
class DeviceRegisterManager : public vpnTaskHandler {
public:
    DeviceRegisterManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& keychain);
    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;
};

// Password change: WM_CHANGE_PASSWORD_RESULT; after a success the stored password is the
// new one.
class ChangePasswordManager : public vpnTaskHandler {
public:
    ChangePasswordManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& account, const std::string& oldPassword, const std::string& newPassword);
    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;
};

class IConnectionEvents;

// The account check while connected: WM_CHECK_USER_RESULT first, at most one of
// WM_CHECK_USER_REFUSED, _DOWNGRADED, _STOPPED, then WM_TRAFFIC_UPDATED; a refused or
// stopped account is disconnected. A failed check posts WM_CHECK_FAILED.
class CheckUserManager : public vpnTaskHandler {
public:
    CheckUserManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& account, const std::string& sessionId);
    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;

    void SetConnectionEvents(IConnectionEvents* events) { connectionEvents = events; }

private:
    void Disconnect();
    std::atomic<IConnectionEvents*> connectionEvents{nullptr};
};

// Account recovery for the device: the account and password from the answer replace the
// stored ones, then WM_USER_UPDATED and WM_FORGET_PASSWORD_RESULT (1, 0).
class ForgetPasswordManager : public vpnTaskHandler {
public:
    ForgetPasswordManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& keychain);
    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;
};
