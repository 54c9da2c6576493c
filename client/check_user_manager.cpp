/*
 * Checks whether the account may go on using the service and acts on the verdict. The answer is
 * read on the web worker, which posts the verdict, updates the data store and, for a refused or
 * stopped account, disconnects through connectionEvents. The order matters: the verdict goes out
 * first and the traffic message last.
 */
#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/answer_rules.h"
#include "client/connection_events.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"
#include "model/error_info.h"

namespace {

// Any status other than these three counts as usable, so both 1 and 5 leave the account working.
constexpr int32_t kRefused = 0;
constexpr int32_t kDowngraded = -1;
constexpr int32_t kStopped = -2;

// Posts its own messages: the check's verdict, what it means, then the traffic.
RequestOutcome ReadCheckUserAnswer(vpnTaskHandler& base, XTask& task) {
    auto& handler = static_cast<CheckUserManager&>(base);
    const std::string& response = static_cast<webTask&>(task).response;
    JsonValue answer;
    int32_t status = 0;
    int32_t interval = 0;
    // A body that fails the gate posts nothing at all, whereas one that passes it but cannot be
    // read posts a verdict of 0 with interval 0.
    if (!PassesAnswerGate(response)) return RequestOutcome::Nothing();  // not an answer
    if (!ReadJsonObject(response, answer) || !answer["status"].GetInt32(status) ||
        !answer["checkinterval"].GetInt32(interval)) {
        handler.Post(WM_CHECK_USER_RESULT, 0, 0);
        return RequestOutcome::Nothing();
    }
    const int64_t available = answer["availabletraffic"].AsInt64();
    const bool usable = status != kRefused && status != kDowngraded && status != kStopped;
    // For example status -1 with checkinterval 60 posts (0, 60), then stores the traffic and posts
    // WM_CHECK_USER_DOWNGRADED.
    handler.Post(WM_CHECK_USER_RESULT, usable ? 1 : 0, interval);
    if (status == kRefused) {
        // A refusal does not touch the stored traffic, although the amount was read above.
        handler.Disconnect();
        handler.GetDataStore()->SetUserEnabled(0);
        handler.Post(WM_CHECK_USER_REFUSED, 0, 0);
    } else if (status == kDowngraded) {
        // A downgraded account keeps its connection and its enabled flag; only the traffic amount
        // changes.
        handler.GetDataStore()->SetAvailableTraffic(available);
        handler.Post(WM_CHECK_USER_DOWNGRADED, 0, 0);
    } else if (status == kStopped) {
        handler.Disconnect();
        handler.GetDataStore()->SetAvailableTraffic(available);
        handler.GetDataStore()->SetUserEnabled(0);
        handler.Post(WM_CHECK_USER_STOPPED, 0, 0);
    } else {
        handler.GetDataStore()->SetAvailableTraffic(available);
    }
    // Posted after the store was updated, so a window that reads the amount on this message finds
    // the new one.
    handler.Post(WM_TRAFFIC_UPDATED, 0, 0);
    return RequestOutcome::Nothing();
}

// No window shows a text of the check: its failures carry none.
const RequestRow kCheckUser = {
    .worker = &PostTaskToWebRunner,
    .waits = true,
    .kind = ErrorKindCheckUser,
    .resultMessage = 0,
    .failureMessage = WM_CHECK_FAILED,
    .failureTexts = {},
    .readAnswer = &ReadCheckUserAnswer,
};

}  // namespace

CheckUserManager::CheckUserManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kCheckUser) {}

void CheckUserManager::Start(const std::string& account, const std::string& sessionId) {
    Launch(new CheckUserTask(account, sessionId));
}

void CheckUserManager::Disconnect() {
    // The pointer is read once, so the test and the call use the same value. While it is null,
    // nobody is told.
    if (IConnectionEvents* events = connectionEvents) events->Disconnect();
}
