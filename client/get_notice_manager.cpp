#include "client/catalogue_handlers.h"

#include "client/answer_rules.h"
#include "client/catalogue_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

GetNoticeManager::GetNoticeManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToPool) {}

void GetNoticeManager::Start(const std::string& version) {
    auto* task = new GetNoticeTask(version);
    task->SetListener(this);
    PostTask(task);
}

bool GetNoticeManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    JsonValue answer;
    int32_t popup = 0;
    if (!PassesAnswerGate(task->response) || !ReadJsonObject(task->response, answer) ||
        !answer["ispop"].GetInt32(popup))
        return true;
    Notice notice;
    notice.SetEndDateTime(answer["enddatetime"].AsText());
    notice.SetPopup(notice.GetEndDateTime().empty() ? 0 : popup);
    notice.SetContent(DecodeEscapes(answer["con"].AsText()));
    dataStore->SetNotice(notice);
    Post(WM_NOTICE_UPDATED, 0, 0);
    return true;
}
