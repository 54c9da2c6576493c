/*
 * Fetches the account's purchase history and replaces the stored list with it. The answer is read
 * on the pool, where each element of "outdata" becomes one BuyRecord, and the window is then told
 * to refresh.
 */
#include "client/catalogue_handlers.h"

#include <vector>

#include "client/catalogue_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {

RequestOutcome ReadBuyRecordAnswer(vpnTaskHandler& handler, XTask& task) {
    JsonValue answer;
    // An unreadable answer leaves the stored records as they were and posts nothing.
    if (!ReadJsonObject(static_cast<webTask&>(task).response, answer)) return RequestOutcome::Nothing();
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
    // The whole list is replaced, so an empty "outdata" clears the records of an earlier fetch. It
    // is stored before the message is posted, so the receiver finds the new list.
    handler.GetDataStore()->SetBuyRecords(records);
    handler.Post(WM_BUY_RECORDS_UPDATED, 0, 0);
    return RequestOutcome::Nothing();
}

const RequestRow kBuyRecords = {
    .worker = &PostTaskToPool,
    .failureTexts = {},
    .readAnswer = &ReadBuyRecordAnswer,
};

}  // namespace

GetBuyRecordManager::GetBuyRecordManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kBuyRecords) {}

void GetBuyRecordManager::Start(const std::string& account) { Launch(new GetBuyRecordTask(account)); }
