#include "client/catalogue_handlers.h"

#include "client/answer_rules.h"
#include "client/catalogue_tasks.h"
#include "client/handler_support.h"
#include "client/json_reader.h"
#include "client/messages.h"
#include "client/task_runners.h"
#include "client/vpn_task_manager.h"
#include "model/configure.h"
#include "model/data_store.h"

namespace {

void ReadUrlConfig(const JsonValue& answer, UrlConfig& config) {
    config.SetStoreCheck(DecryptResponseValue(answer["winstorecheck"].AsText()));
    config.loginUrl = DecryptResponseValue(answer["docurl"].AsText());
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

}  // namespace

GetUrlManager::GetUrlManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToPool) {}

void GetUrlManager::Start(const std::string& addressUrl) {
    auto* task = new GetUrlTask(addressUrl, Configure::GetInstance()->GetVpnConfig()->GetVersion());
    task->SetListener(this);
    task->ResetCompletionEvent();
    PostTask(task);
}

bool GetUrlManager::OnTaskSucceeded(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    if (!WaitForCompletion(task)) {
        ReportCompletionTimeout(*this, dataStore, task, ErrorKindUrlConfig, "網絡超時", WM_URLCONFIG_FAILED);
        return true;
    }
    JsonValue answer;
    if (PassesAnswerGate(task->response) && ReadJsonObject(task->response, answer)) {
        UrlConfig config;
        ReadUrlConfig(answer, config);
        if (dataStore->SetUrlConfig(config)) {
            Post(WM_URLCONFIG_READY, 0, 0);
            if (taskManager != nullptr) taskManager->GetServiceList();
        }
    }
    EndCompletion(task);
    return true;
}

bool GetUrlManager::OnTaskFailed(XTask* base) {
    auto* task = static_cast<webTask*>(base);
    EndCompletion(task);
    if (task->code == kRequestFailedCode)
        StoreFailure(dataStore, ErrorKindUrlConfig, "網絡超時");
    else if (!task->response.empty())
        StoreFailure(dataStore, ErrorKindUrlConfig, task->response);
    Post(WM_URLCONFIG_FAILED, 0, 0);
    return true;
}
