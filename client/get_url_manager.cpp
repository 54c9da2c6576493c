/*
 * Asks the address service for the URL configuration and, once one is accepted, starts the
 * service-list request. Start launches a task with the address and the client's version, and the
 * row kGetUrl routes its answer to ReadUrlAnswer. That function fills a local UrlConfig completely
 * before offering it to the data store, whose return value decides whether anything is announced.
 */
#include "client/catalogue_handlers.h"

#include "client/answer_rules.h"
#include "client/catalogue_tasks.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "client/vpn_task_manager.h"
#include "model/configure.h"
#include "model/data_store.h"
#include "model/error_info.h"

namespace {

void ReadUrlConfig(const JsonValue& answer, UrlConfig& config) {
    config.SetStoreCheck(DecryptResponseValue(answer["winstorecheck"].AsText()));
    config.loginUrl = DecryptResponseValue(answer["docurl"].AsText());
    // Takes no argument, so it can only work from what the configuration already holds; keep it
    // after the assignment of loginUrl.
    config.AddLoginHostToSkipProxy();
    config.downVersion = answer["windownver"].AsText();
    config.updateUrl = answer["windownurl"].AsText();
    config.homepage = DecryptResponseValue(answer["homeurl"].AsText());
    config.supportUrl = DecryptResponseValue(answer["kefu"].AsText());
    config.SetLogUrl(DecryptResponseValue(answer["logurl"].AsText()));
    config.SetLogAmount(DecryptResponseValue(answer["logamout"].AsText()));
    config.SetLogUpdateTime(DecryptResponseValue(answer["logUpdateTime"].AsText()));
    config.SetTrafficMultipleText(DecryptResponseValue(answer["winMulriple"].AsText()));
}

// The first accepted configuration of the run is announced, then the packages are asked
// for; a later one, or an answer that is not one, changes nothing.
RequestOutcome ReadUrlAnswer(vpnTaskHandler& handler, XTask& task) {
    const std::string& response = static_cast<webTask&>(task).response;
    JsonValue answer;
    // Leaving before SetUrlConfig means a bad answer does not use up the run's one acceptance, and
    // a later good one can still be announced.
    if (!PassesAnswerGate(response) || !ReadJsonObject(response, answer)) return RequestOutcome::Nothing();
    UrlConfig config;
    ReadUrlConfig(answer, config);
    if (handler.GetDataStore()->SetUrlConfig(config)) {
        handler.Post(WM_URLCONFIG_READY, 0, 0);
        // Without a task manager the configuration is still stored and announced; only the
        // follow-up request is dropped.
        if (handler.taskManager != nullptr) handler.taskManager->GetServiceList();
    }
    return RequestOutcome::Nothing();
}

// No window shows a text of the address service: its failures carry none.
const RequestRow kGetUrl = {
    .worker = &PostTaskToPool,
    .waits = true,
    .kind = ErrorKindUrlConfig,
    .resultMessage = 0,
    .failureMessage = WM_URLCONFIG_FAILED,
    .failureTexts = {},
    .readAnswer = &ReadUrlAnswer,
};

}  // namespace

GetUrlManager::GetUrlManager(IDataStore* store, IVpnTaskManager* manager) : vpnTaskHandler(store, manager, kGetUrl) {}

void GetUrlManager::Start(const std::string& addressUrl) {
    Launch(new GetUrlTask(addressUrl, Configure::GetInstance()->GetVpnConfig()->GetVersion()));
}
