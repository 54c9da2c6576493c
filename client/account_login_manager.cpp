#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/handler_support.h"
#include "client/sign_in_answer.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/configure.h"
#include "model/data_store.h"

namespace {
const FailureTexts kSignInFailure = {"網絡超時", "網絡超時", "登錄失敗"};
}  // namespace

AccountLoginManager::AccountLoginManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToWebRunner) {}

void AccountLoginManager::Start(const std::string& account, const std::string& password) {
    if (account.empty() || password.empty()) {
        StoreFailure(dataStore, ErrorKindLogin, "賬號或密碼爲空");
        Post(WM_LOGIN_RESULT, 0, 0);
        return;
    }
    auto* task = new AccountLoginTask(account, password, Configure::GetInstance()->GetVpnConfig()->GetVersion());
    task->SetListener(this);
    task->ResetCompletionEvent();
    PostTask(task);
}

bool AccountLoginManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    if (!WaitForCompletion(task)) {
        ReportCompletionTimeout(*this, dataStore, task, ErrorKindLogin, kSignInFailure.timedOut, WM_LOGIN_RESULT);
        return true;
    }
    StoreSignInAnswer(*this, dataStore, task->response, WM_LOGIN_RESULT);
    EndCompletion(task);
    return true;
}

bool AccountLoginManager::OnTaskFailed(XTask* task) {
    ReportAccountFailure(*this, dataStore, static_cast<webTask*>(task), ErrorKindLogin, kSignInFailure, WM_LOGIN_RESULT);
    return true;
}

bool RefreshUserDataHandler::OnTaskSucceeded(XTask* task) {
    StoreSignInAnswer(*this, dataStore, static_cast<webTask*>(task)->response, WM_REFRESH_USER_RESULT);
    return true;
}
