#include "client/connection_report_handlers.h"

#include "client/answer_rules.h"
#include "client/connection_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {

// The disconnect and traffic answers carry a status and a text that change nothing.
void ReadIgnoredAnswer(const std::string& response) {
    JsonValue answer;
    int32_t status = 0;
    if (ReadJsonObject(CutTrailer(response), answer) && answer["status"].GetInt32(status))
        (void)answer["errorcode"].AsText();
}

}  // namespace

NotifyConnectManager::NotifyConnectManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToVpnRunner) {}

void NotifyConnectManager::Start(const std::string& account, const std::string& serverAddress) {
    auto* task = new NotifyConnectTask(account, serverAddress);
    task->SetListener(this);
    PostTask(task);
}

// The upload timer message goes to the same login window as every other message here.
bool NotifyConnectManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    JsonValue answer;
    int32_t status = 0;
    int32_t accountingId = 0;
    int32_t interval = 0;
    if (!ReadJsonObject(CutTrailer(task->response), answer) || !answer["status"].GetInt32(status) ||
        !answer["radacctid"].GetInt32(accountingId) || !answer["uploadinterval"].GetInt32(interval)) {
        Post(WM_CHECK_FAILED, 0, 0);
        return true;
    }
    if (status == 0) return true;
    dataStore->SetConnectionAccounting(std::to_string(accountingId), interval);
    Post(WM_SET_UPLOAD_TIMER, 1, interval);
    return true;
}

bool NotifyConnectManager::OnTaskFailed(XTask*) {
    Post(WM_CHECK_FAILED, 0, 0);
    return true;
}

NotifyDisconnectManager::NotifyDisconnectManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToVpnRunner) {}

void NotifyDisconnectManager::Start(const std::string& accountingId) {
    auto* task = new NotifyDisconnectTask(accountingId);
    task->SetListener(this);
    PostTask(task);
}

bool NotifyDisconnectManager::OnTaskSucceeded(XTask* task) {
    ReadIgnoredAnswer(static_cast<webTask*>(task)->response);
    return true;
}

bool NotifyDisconnectManager::OnTaskFailed(XTask*) { return true; }

UpdateTrafficManager::UpdateTrafficManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToVpnRunner) {}

void UpdateTrafficManager::Start(const std::string& accountingId, int64_t sentBytes, int64_t receivedBytes) {
    auto* task = new UpdateTrafficTask(accountingId, sentBytes, receivedBytes);
    task->SetListener(this);
    PostTask(task);
}

bool UpdateTrafficManager::OnTaskSucceeded(XTask* task) {
    ReadIgnoredAnswer(static_cast<webTask*>(task)->response);
    return true;
}

bool UpdateTrafficManager::OnTaskFailed(XTask*) { return true; }
