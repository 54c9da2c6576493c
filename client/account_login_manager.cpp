#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/messages.h"
#include "client/sign_in_answer.h"
#include "client/task_runners.h"
#include "client/web_task.h"
#include "model/configure.h"
#include "model/error_info.h"

namespace {

const RequestRow kSignIn = {
    .worker = &PostTaskToWebRunner,
    .waits = true,
    .kind = ErrorKindLogin,
    .resultMessage = WM_LOGIN_RESULT,
    .failureMessage = WM_LOGIN_RESULT,
    .failureTexts = {kNetworkTimeoutText, kNetworkTimeoutText, "登錄失敗"},
    .readAnswer = &ReadSignInAnswer,
};

// Its answer is taken whenever it comes; a failed request reads as a failed sign-in.
const RequestRow kRelogin = {
    .worker = &PostTaskToWebRunner,
    .waits = false,
    .kind = ErrorKindLogin,
    .resultMessage = WM_REFRESH_USER_RESULT,
    .failureMessage = WM_LOGIN_RESULT,
    .failureTexts = {kNetworkTimeoutText, kNetworkTimeoutText, "登錄失敗"},
    .readAnswer = &ReadSignInAnswer,
};

}  // namespace

AccountLoginManager::AccountLoginManager(IDataStore* store, IVpnTaskManager* manager)
    : AccountLoginManager(store, manager, kSignIn) {}

AccountLoginManager::AccountLoginManager(IDataStore* store, IVpnTaskManager* manager, const RequestRow& row)
    : vpnTaskHandler(store, manager, row) {}

void AccountLoginManager::Start(const std::string& account, const std::string& password) {
    if (account.empty() || password.empty()) {
        Tell(row.failureMessage, false, "賬號或密碼爲空");
        return;
    }
    Launch(new AccountLoginTask(account, password, Configure::GetInstance()->GetVpnConfig()->GetVersion()));
}

RefreshUserDataHandler::RefreshUserDataHandler(IDataStore* store, IVpnTaskManager* manager)
    : AccountLoginManager(store, manager, kRelogin) {}
