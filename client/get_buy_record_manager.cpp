#include "client/catalogue_handlers.h"

#include <vector>

#include "client/catalogue_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

GetBuyRecordManager::GetBuyRecordManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToPool) {}

void GetBuyRecordManager::Start(const std::string& account) {
    auto* task = new GetBuyRecordTask(account);
    task->SetListener(this);
    PostTask(task);
}

bool GetBuyRecordManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    JsonValue answer;
    if (!ReadJsonObject(task->response, answer)) return true;
    std::vector<BuyRecord> records;
    const JsonValue list = answer["outdata"];
    for (size_t i = 0; i < list.Size(); ++i) {
        const JsonValue element = list.At(i);
        BuyRecord record;
        record.SetOrderNumber(element["out_trade_no"].AsText());
        record.SetServiceId(element["buySrvID"].AsText());
        record.SetPrice(element["price"].AsText());
        record.SetAddTime(element["addtime"].AsText());
        record.SetPayTime(element["paytime"].AsText());
        records.push_back(record);
    }
    dataStore->SetBuyRecords(records);
    Post(WM_BUY_RECORDS_UPDATED, 0, 0);
    return true;
}

bool GetBuyRecordManager::OnTaskFailed(XTask*) { return true; }
