/*
 * Fetches the notice for a client version, stores it and tells the window. An answer that fails
 * the gate, does not parse or has no readable "ispop" leaves the stored notice alone.
 */
#include "client/catalogue_handlers.h"

#include "client/answer_rules.h"
#include "client/catalogue_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {

RequestOutcome ReadNoticeAnswer(vpnTaskHandler& handler, XTask& task) {
    const std::string& response = static_cast<webTask&>(task).response;
    JsonValue answer;
    int32_t popup = 0;
    if (!PassesAnswerGate(response) || !ReadJsonObject(response, answer) || !answer["ispop"].GetInt32(popup))
        return RequestOutcome::Nothing();
    Notice notice;
    notice.SetEndDateTime(answer["enddatetime"].AsText());
    // A notice without an end time never pops up: "ispop" 1 with an empty "enddatetime" is stored
    // as 0, while with an end time it stays 1.
    notice.SetPopup(notice.GetEndDateTime().empty() ? 0 : popup);
    notice.SetContent(DecodeEscapes(answer["con"].AsText()));
    // Stored before the message is posted, so the window reads the new notice.
    handler.GetDataStore()->SetNotice(notice);
    handler.Post(WM_NOTICE_UPDATED, 0, 0);
    return RequestOutcome::Nothing();
}

const RequestRow kNotice = {
    .worker = &PostTaskToPool,
    .failureTexts = {},
    .readAnswer = &ReadNoticeAnswer,
};

}  // namespace

GetNoticeManager::GetNoticeManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kNotice) {}

void GetNoticeManager::Start(const std::string& version) { Launch(new GetNoticeTask(version)); }
