#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/handler_support.h"
#include "client/sign_in_answer.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/configure.h"
#include "model/data_store.h"

namespace {
const FailureTexts kRegisterFailure = {"注冊失敗", "注冊失敗", "注冊失敗"};
}  // namespace

DeviceRegisterManager::DeviceRegisterManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToWebRunner) {}

void DeviceRegisterManager::Start(const std::string& keychain) {
    auto* task = new DeviceRegisterTask(keychain, Configure::GetInstance()->GetVpnConfig()->GetVersion());
    task->SetListener(this);
    task->ResetCompletionEvent();
    PostTask(task);
}

bool DeviceRegisterManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    if (!WaitForCompletion(task)) {
        ReportCompletionTimeout(*this, dataStore, task, ErrorKindLogin, kRegisterFailure.timedOut, WM_LOGIN_RESULT);
        return true;
    }
    StoreSignInAnswer(*this, dataStore, task->response, WM_LOGIN_RESULT);
    EndCompletion(task);
    return true;
}

bool DeviceRegisterManager::OnTaskFailed(XTask* task) {
    ReportAccountFailure(*this, dataStore, static_cast<webTask*>(task), ErrorKindLogin, kRegisterFailure,
                         WM_LOGIN_RESULT);
    return true;
}
