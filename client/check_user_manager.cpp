#include "client/account_handlers.h"

#include "client/account_tasks.h"
#include "client/answer_rules.h"
#include "client/connection_events.h"
#include "client/handler_support.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {
const FailureTexts kCheckFailure = {"網絡超時", "網絡超時", nullptr};
constexpr int32_t kRefused = 0;
constexpr int32_t kDowngraded = -1;
constexpr int32_t kStopped = -2;
}  // namespace

CheckUserManager::CheckUserManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToWebRunner) {}

void CheckUserManager::Start(const std::string& account, const std::string& sessionId) {
    auto* task = new CheckUserTask(account, sessionId);
    task->SetListener(this);
    task->ResetCompletionEvent();
    PostTask(task);
}

void CheckUserManager::Disconnect() {
    if (IConnectionEvents* events = connectionEvents) events->Disconnect();
}

bool CheckUserManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    if (!WaitForCompletion(task)) {
        ReportCompletionTimeout(*this, dataStore, task, ErrorKindCheckUser, kCheckFailure.timedOut, WM_CHECK_FAILED);
        return true;
    }
    JsonValue answer;
    int32_t status = 0;
    int32_t interval = 0;
    if (!PassesAnswerGate(task->response)) {
        // Not an answer: nothing to report.
    } else if (!ReadJsonObject(task->response, answer) || !answer["status"].GetInt32(status) ||
               !answer["checkinterval"].GetInt32(interval)) {
        Post(WM_CHECK_USER_RESULT, 0, 0);
    } else {
        const int64_t available = answer["availabletraffic"].AsInt64();
        const bool usable = status != kRefused && status != kDowngraded && status != kStopped;
        Post(WM_CHECK_USER_RESULT, usable ? 1 : 0, interval);
        if (status == kRefused) {
            StoreFailure(dataStore, ErrorKindCheckUser, DecodeEscapes(answer["errorcode"].AsText()));
            Disconnect();
            dataStore->SetUserEnabled(0);
            Post(WM_CHECK_USER_REFUSED, 0, 0);
        } else if (status == kDowngraded) {
            dataStore->SetAvailableTraffic(available);
            Post(WM_CHECK_USER_DOWNGRADED, 0, 0);
        } else if (status == kStopped) {
            Disconnect();
            dataStore->SetAvailableTraffic(available);
            dataStore->SetUserEnabled(0);
            Post(WM_CHECK_USER_STOPPED, 0, 0);
        } else {
            dataStore->SetAvailableTraffic(available);
        }
        Post(WM_TRAFFIC_UPDATED, 0, 0);
    }
    EndCompletion(task);
    return true;
}

bool CheckUserManager::OnTaskFailed(XTask* task) {
    ReportAccountFailure(*this, dataStore, static_cast<webTask*>(task), ErrorKindCheckUser, kCheckFailure,
                         WM_CHECK_FAILED);
    return true;
}
