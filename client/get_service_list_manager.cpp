/*
 * Turns the service-list answer into stored Service records and asks again after a failure. The
 * row kServiceList ties the steps together: the task runs on the pool, ReadServiceListAnswer takes
 * its answer, and RepeatServiceList launches a fresh task after a failed one. The attempt number
 * travels in the task, so the handler keeps no count of its own.
 */
#include "client/catalogue_handlers.h"

#include <vector>

#include "client/answer_rules.h"
#include "client/catalogue_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {

RequestOutcome ReadServiceListAnswer(vpnTaskHandler& handler, XTask& task) {
    const std::string& response = static_cast<webTask&>(task).response;
    JsonValue answer;
    if (!PassesAnswerGate(response) || !ReadJsonObject(response, answer)) return RequestOutcome::Nothing();
    std::vector<Service> services;
    // A missing or non-array "services" has size 0, so an otherwise accepted answer then stores an
    // empty list and still posts the message.
    const JsonValue list = answer["services"];
    for (size_t i = 0; i < list.Size(); ++i) {
        const JsonValue element = list.At(i);
        Service service;
        service.SetSrvId(element["srvid"].AsText());
        service.SetSrvName(DecodeEscapes(element["srvname"].AsText()));
        service.SetUnitPrice(element["unitprice"].AsText());
        service.SetInitTimeExp(element["inittimeexp"].AsText());
        services.push_back(service);
    }
    handler.GetDataStore()->SetServiceList(services);
    handler.Post(WM_SERVICE_LIST_UPDATED, 0, 0);
    return RequestOutcome::Nothing();
}

// Repeated a bounded number of times, so a service that stays away is not asked forever.
void RepeatServiceList(vpnTaskHandler& handler, XTask& base) {
    auto& task = static_cast<GetServiceListTask&>(base);
    // Each new task carries the number one higher, which is what ends the chain.
    if (task.repeat >= GetServiceListManager::kMaxRepeats) return;
    if (!PauseWhileRunning(GetServiceListManager::kRepeatPauseMs)) return;  // shutting down
    handler.Launch(new GetServiceListTask(task.repeat + 1));
}

const RequestRow kServiceList = {
    .worker = &PostTaskToPool,
    .failureTexts = {},
    .readAnswer = &ReadServiceListAnswer,
    .afterFailure = &RepeatServiceList,
};

}  // namespace

GetServiceListManager::GetServiceListManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kServiceList) {}
