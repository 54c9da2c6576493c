/*
 * Sends a password change and turns the answer into the result its window waits for. Start
 * launches the task, and the row kChangePassword names the worker, the messages and the function
 * that reads the answer. Only an accepted change reaches the data store.
 */
#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/answer_rules.h"
#include "client/json_reader.h"
#include "client/login_json_parser.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "client/web_task.h"
#include "model/data_store.h"
#include "model/error_info.h"

namespace {

// The cast holds because Start launches a ChangePasswordTask with this row.
RequestOutcome ReadChangePasswordAnswer(vpnTaskHandler& handler, XTask& base) {
    auto& task = static_cast<ChangePasswordTask&>(base);
    JsonValue answer;
    int32_t status = 0;
    // Said plainly, so the window waiting for the result is not left waiting.
    if (!ReadJsonObject(CutTrailer(task.response), answer) || !answer["status"].GetInt32(status))
        return RequestOutcome::Failed(kUnreadableAnswerText);
    // Status 0 is a refusal. Its reason arrives with escapes and is decoded for display, and
    // returning here keeps the old password in the store.
    if (status == 0) return RequestOutcome::Failed(DecodeEscapes(answer["errorcode"].AsText()));
    // The new password is taken from the task, since this is the value that was sent with the
    // request.
    handler.GetDataStore()->SetUserPassword(task.newPassword);
    return RequestOutcome::Succeeded("修改成功");
}

// Success and failure arrive as the same message, so the window has one place to handle the
// result.
const RequestRow kChangePassword = {
    .worker = &PostTaskToWebRunner,
    .waits = true,
    .kind = ErrorKindChangePassword,
    .resultMessage = WM_CHANGE_PASSWORD_RESULT,
    .failureMessage = WM_CHANGE_PASSWORD_RESULT,
    .failureTexts = {kNetworkTimeoutText, kNetworkTimeoutText, nullptr},
    .readAnswer = &ReadChangePasswordAnswer,
};

}  // namespace

ChangePasswordManager::ChangePasswordManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kChangePassword) {}

void ChangePasswordManager::Start(const std::string& account, const std::string& oldPassword,
                                  const std::string& newPassword) {
    Launch(new ChangePasswordTask(account, oldPassword, newPassword));
}
