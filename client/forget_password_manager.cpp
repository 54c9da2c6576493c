#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/answer_rules.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "client/web_task.h"
#include "model/data_store.h"
#include "model/error_info.h"

namespace {

const char* const kRecoveryFailedText = "找回密碼失敗";

RequestOutcome ReadForgetPasswordAnswer(vpnTaskHandler& handler, XTask& task) {
    JsonValue answer;
    int32_t status = 0;
    if (!ReadJsonObject(CutTrailer(static_cast<webTask&>(task).response), answer) ||
        !answer["status"].GetInt32(status))
        return RequestOutcome::Failed(kRecoveryFailedText);
    if (status == 0) return RequestOutcome::Failed(DecodeEscapes(answer["errorcode"].AsText()));
    const std::string account = DecryptResponseValue(answer["userid"].AsText());
    const std::string password = DecryptResponseValue(answer["pwd"].AsText());
    // Fields that do not decipher make a malformed answer: the stored account (which the
    // setters would persist at once) stays as it is.
    if (account.empty() || password.empty()) return RequestOutcome::Failed(kRecoveryFailedText);
    // In place, under the user's lock: a change made meanwhile (a refresh, a check) is
    // not overwritten by an older copy.
    bool recovered = false;
    handler.GetDataStore()->WithUser([&](User& user) {
        if (user.GetPassword().empty() || user.GetUserName().empty()) return;
        user.SetUserName(account);
        user.SetPassword(password);
        user.SetValid(true);
        user.SetUpdated(true);
        recovered = true;
    });
    if (!recovered) return RequestOutcome::Failed(kRecoveryFailedText);
    handler.Post(WM_USER_UPDATED, 0, 0);
    return RequestOutcome::Succeeded();
}

const RequestRow kForgetPassword = {
    .worker = &PostTaskToWebRunner,
    .waits = true,
    .kind = ErrorKindForgetPassword,
    .resultMessage = WM_FORGET_PASSWORD_RESULT,
    .failureMessage = WM_FORGET_PASSWORD_RESULT,
    .failureTexts = {kNetworkTimeoutText, nullptr, kRecoveryFailedText},
    .readAnswer = &ReadForgetPasswordAnswer,
};

}  // namespace

ForgetPasswordManager::ForgetPasswordManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kForgetPassword) {}

void ForgetPasswordManager::Start(const std::string& keychain) { Launch(new ForgetPasswordTask(keychain)); }
