#include "client/connection_report_handlers.h"

#include "client/answer_rules.h"
#include "client/connection_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {

// The upload timer message goes to the same login window as every other message here.
RequestOutcome ReadConnectAnswer(vpnTaskHandler& handler, XTask& task) {
    JsonValue answer;
    int32_t status = 0;
    int32_t accountingId = 0;
    int32_t interval = 0;
    if (!ReadJsonObject(CutTrailer(static_cast<webTask&>(task).response), answer) ||
        !answer["status"].GetInt32(status) || !answer["radacctid"].GetInt32(accountingId) ||
        !answer["uploadinterval"].GetInt32(interval)) {
        handler.Post(WM_CHECK_FAILED, 0, 0);
        return RequestOutcome::Nothing();
    }
    if (status == 0) return RequestOutcome::Nothing();
    handler.GetDataStore()->SetConnectionAccounting(std::to_string(accountingId), interval);
    handler.Post(WM_SET_UPLOAD_TIMER, 1, interval);
    return RequestOutcome::Nothing();
}

// The disconnect and traffic answers carry a status and a text that change nothing.
RequestOutcome ReadIgnoredAnswer(vpnTaskHandler&, XTask& task) {
    JsonValue answer;
    int32_t status = 0;
    if (ReadJsonObject(CutTrailer(static_cast<webTask&>(task).response), answer) && answer["status"].GetInt32(status))
        (void)answer["errorcode"].AsText();
    return RequestOutcome::Nothing();
}

const RequestRow kNotifyConnect = {
    .worker = &PostTaskToVpnRunner,
    .failureMessage = WM_CHECK_FAILED,
    .failureTexts = {},
    .readAnswer = &ReadConnectAnswer,
};

const RequestRow kConnectionReport = {
    .worker = &PostTaskToVpnRunner,
    .failureTexts = {},
    .readAnswer = &ReadIgnoredAnswer,
};

}  // namespace

NotifyConnectManager::NotifyConnectManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kNotifyConnect) {}

void NotifyConnectManager::Start(const std::string& account, const std::string& serverAddress) {
    Launch(new NotifyConnectTask(account, serverAddress));
}

NotifyDisconnectManager::NotifyDisconnectManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kConnectionReport) {}

void NotifyDisconnectManager::Start(const std::string& accountingId) {
    Launch(new NotifyDisconnectTask(accountingId));
}

UpdateTrafficManager::UpdateTrafficManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kConnectionReport) {}

void UpdateTrafficManager::Start(const std::string& accountingId, int64_t sentBytes, int64_t receivedBytes) {
    Launch(new UpdateTrafficTask(accountingId, sentBytes, receivedBytes));
}
