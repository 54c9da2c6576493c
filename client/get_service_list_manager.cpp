#include "client/catalogue_handlers.h"

#include <vector>

#include "client/answer_rules.h"
#include "client/catalogue_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

GetServiceListManager::GetServiceListManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToPool) {}

bool GetServiceListManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    JsonValue answer;
    if (!PassesAnswerGate(task->response) || !ReadJsonObject(task->response, answer)) return true;
    std::vector<Service> services;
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
    dataStore->SetServiceList(services);
    Post(WM_SERVICE_LIST_UPDATED, 0, 0);
    return true;
}

// Repeated a bounded number of times, so a service that stays away is not asked forever.
bool GetServiceListManager::OnTaskFailed(XTask* base) {
    auto* task = static_cast<GetServiceListTask*>(base);
    if (task->repeat >= kMaxRepeats) return true;
    if (!PauseWhileRunning(kRepeatPauseMs)) return true;  // shutting down
    auto* again = new GetServiceListTask(task->repeat + 1);
    again->SetListener(this);
    PostTask(again);
    return true;
}
