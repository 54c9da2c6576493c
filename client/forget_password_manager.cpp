#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/answer_rules.h"
#include "client/handler_support.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {
const char* const kRecoveryFailedText = "找回密碼失敗";
const FailureTexts kRecoveryFailure = {"網絡超時", nullptr, kRecoveryFailedText};
}  // namespace

ForgetPasswordManager::ForgetPasswordManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToWebRunner) {}

void ForgetPasswordManager::Start(const std::string& keychain) {
    auto* task = new ForgetPasswordTask(keychain);
    task->SetListener(this);
    task->ResetCompletionEvent();
    PostTask(task);
}

bool ForgetPasswordManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    if (!WaitForCompletion(task)) {
        ReportCompletionTimeout(*this, dataStore, task, ErrorKindForgetPassword, kRecoveryFailure.timedOut,
                                WM_FORGET_PASSWORD_RESULT);
        return true;
    }
    JsonValue answer;
    int32_t status = 0;
    if (!ReadJsonObject(CutTrailer(task->response), answer) || !answer["status"].GetInt32(status)) {
        StoreFailure(dataStore, ErrorKindForgetPassword, kRecoveryFailedText);
        Post(WM_FORGET_PASSWORD_RESULT, 0, 0);
    } else if (status == 0) {
        StoreFailure(dataStore, ErrorKindForgetPassword, DecodeEscapes(answer["errorcode"].AsText()));
        Post(WM_FORGET_PASSWORD_RESULT, 0, 0);
    } else {
        const std::string account = DecryptResponseValue(answer["userid"].AsText());
        const std::string password = DecryptResponseValue(answer["pwd"].AsText());
        // Fields that do not decipher make a malformed answer: the stored account (which the
        // setters would persist at once) stays as it is.
        const bool readable = !account.empty() && !password.empty();
        // In place, under the user's lock: a change made meanwhile (a refresh, a check)
        // is not overwritten by an older copy.
        bool recovered = false;
        if (readable) {
            dataStore->WithUser([&](User& user) {
                if (user.GetPassword().empty() || user.GetUserName().empty()) return;
                user.SetUserName(account);
                user.SetPassword(password);
                user.SetValid(true);
                user.SetUpdated(true);
                recovered = true;
            });
        }
        if (recovered) {
            Post(WM_USER_UPDATED, 0, 0);
            Post(WM_FORGET_PASSWORD_RESULT, 1, 0);
        } else {
            StoreFailure(dataStore, ErrorKindForgetPassword, kRecoveryFailedText);
            Post(WM_FORGET_PASSWORD_RESULT, 0, 0);
        }
    }
    EndCompletion(task);
    return true;
}

bool ForgetPasswordManager::OnTaskFailed(XTask* task) {
    ReportAccountFailure(*this, dataStore, static_cast<webTask*>(task), ErrorKindForgetPassword, kRecoveryFailure,
                         WM_FORGET_PASSWORD_RESULT);
    return true;
}
