/*
 * Reports a connection's start, end and traffic to the service and keeps the accounting id that
 * links these reports. The answer to the connect report puts the id in the data store, and the
 * later reports look it up there when their URL is built. This depends on the VPN worker running
 * reports in posting order. Each failed, unreadable or refused connect report clears the id, so
 * the reports after it build no URL.
 */
#include "client/connection_report_handlers.h"

#include "client/answer_rules.h"
#include "client/connection_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/reported_connection.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {

// The connection has no accounting record: its reports send nothing.
void ForgetAccountingId(vpnTaskHandler& handler) { handler.GetDataStore()->SetConnectionAccounting(std::string(), 0); }

// The upload timer message goes to the same login window as every other message here.
RequestOutcome ReadConnectAnswer(vpnTaskHandler& base, XTask& task) {
    // The derived type is needed to reach the connection member, which the upload timer is started
    // through.
    auto& handler = static_cast<NotifyConnectManager&>(base);
    JsonValue answer;
    int32_t status = 0;
    int32_t accountingId = 0;
    int32_t interval = 0;
    // All three numbers must be readable before any is used. An answer with status 1 but no
    // uploadinterval therefore counts as unreadable, and its accounting id is not stored.
    if (!ReadJsonObject(CutTrailer(static_cast<webTask&>(task).response), answer) ||
        !answer["status"].GetInt32(status) || !answer["radacctid"].GetInt32(accountingId) ||
        !answer["uploadinterval"].GetInt32(interval)) {
        ForgetAccountingId(handler);
        handler.Post(WM_CHECK_FAILED, 0, 0);
        return RequestOutcome::Nothing();
    }
    if (status == 0) {
        ForgetAccountingId(handler);
        return RequestOutcome::Nothing();
    }
    // The id is stored before the timer starts, so a traffic report caused by the timer already
    // finds it. A radacctid of 4711 with uploadinterval 60 is stored as "4711" and 60.
    handler.GetDataStore()->SetConnectionAccounting(std::to_string(accountingId), interval);
    // An answer that comes after its connection ended leaves the timer off.
    handler.connection.StartUploadTimer(static_cast<NotifyConnectTask&>(task).connection, interval, handler);
    return RequestOutcome::Nothing();
}

// Runs when the request itself failed and there is no answer to read. Without it, the id of an
// earlier connection would stay in the store.
void ConnectReportFailed(vpnTaskHandler& handler, XTask&) { ForgetAccountingId(handler); }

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
    .afterFailure = &ConnectReportFailed,
};

// The store outlives the workers, and so every task they run.
AccountingIdSource StoredAccountingId(IDataStore* store) {
    // The lambda captures the store, not the id. Reading the id at posting time could pick up an
    // old value while a connect report is still waiting in the queue.
    return [store] { return store->GetUser().GetAccountingId(); };
}

// One row serves both the disconnect and the traffic manager, which differ only in the task they
// launch.
const RequestRow kConnectionReport = {
    .worker = &PostTaskToVpnRunner,
    .failureTexts = {},
    .readAnswer = &ReadIgnoredAnswer,
};

}  // namespace

NotifyConnectManager::NotifyConnectManager(IDataStore* store, IVpnTaskManager* manager, ReportedConnection& connection)
    : vpnTaskHandler(store, manager, kNotifyConnect), connection(connection) {}

void NotifyConnectManager::Start(const std::string& account, const std::string& serverAddress,
                                 uint32_t connectionNumber) {
    // The connection number travels in the task, so that a late answer can still be matched to the
    // connection it belongs to.
    Launch(new NotifyConnectTask(account, serverAddress, connectionNumber));
}

NotifyDisconnectManager::NotifyDisconnectManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kConnectionReport) {}

void NotifyDisconnectManager::Start() { Launch(new NotifyDisconnectTask(StoredAccountingId(GetDataStore()))); }

UpdateTrafficManager::UpdateTrafficManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kConnectionReport) {}

void UpdateTrafficManager::Start(int64_t sentBytes, int64_t receivedBytes) {
    // The counters are fixed now, but the accounting id is looked up when the report runs.
    Launch(new UpdateTrafficTask(StoredAccountingId(GetDataStore()), sentBytes, receivedBytes));
}
