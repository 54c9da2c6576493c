#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/answer_rules.h"
#include "client/handler_support.h"
#include "client/json_reader.h"
#include "client/login_json_parser.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {
const FailureTexts kChangeFailure = {"網絡超時", "網絡超時", nullptr};
}  // namespace

ChangePasswordManager::ChangePasswordManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToWebRunner) {}

void ChangePasswordManager::Start(const std::string& account, const std::string& oldPassword,
                                  const std::string& newPassword) {
    auto* task = new ChangePasswordTask(account, oldPassword, newPassword);
    task->SetListener(this);
    task->ResetCompletionEvent();
    PostTask(task);
}

bool ChangePasswordManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<ChangePasswordTask*>(base);
    if (!WaitForCompletion(task)) {
        ReportCompletionTimeout(*this, dataStore, task, ErrorKindChangePassword, kChangeFailure.timedOut,
                                WM_CHANGE_PASSWORD_RESULT);
        return true;
    }
    JsonValue answer;
    int32_t status = 0;
    if (!ReadJsonObject(CutTrailer(task->response), answer) || !answer["status"].GetInt32(status)) {
        // Said plainly, so the window waiting for the result is not left waiting.
        StoreFailure(dataStore, ErrorKindChangePassword, kUnreadableAnswerText);
        Post(WM_CHANGE_PASSWORD_RESULT, 0, 0);
    } else if (status == 0) {
        StoreFailure(dataStore, ErrorKindChangePassword, DecodeEscapes(answer["errorcode"].AsText()));
        Post(WM_CHANGE_PASSWORD_RESULT, 0, 0);
    } else {
        StoreResult(dataStore, ErrorKindChangePassword, 1, true, "修改成功");
        dataStore->SetUserPassword(task->newPassword);
        Post(WM_CHANGE_PASSWORD_RESULT, 1, 0);
    }
    EndCompletion(task);
    return true;
}

bool ChangePasswordManager::OnTaskFailed(XTask* task) {
    ReportAccountFailure(*this, dataStore, static_cast<webTask*>(task), ErrorKindChangePassword, kChangeFailure,
                         WM_CHANGE_PASSWORD_RESULT);
    return true;
}
