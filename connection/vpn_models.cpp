#include "connection/vpn_models.h"

#include "client/task_manager.h"
#include "connection/proxy_manager.h"
#include "model/configure.h"
#include "model/data_manager.h"

VPNModels::VPNModels() { CreateManagers(); }

VPNModels::~VPNModels() { DestroyManagers(); }

void VPNModels::CreateManagers() {
    if (ownedData) return;
    ownedData = std::make_unique<DataManager>();
    dataManager = ownedData.get();
    ownedTasks = std::make_unique<TaskManager>(dataManager);
    taskManager = ownedTasks.get();
    ownedProxy = std::make_unique<ProxyManager>(dataManager, taskManager);
    proxyManager = ownedProxy.get();
}

void VPNModels::DestroyManagers() {
    ownedProxy.reset();
    proxyManager = nullptr;
    ownedTasks.reset();
    taskManager = nullptr;
    if (dataManager != nullptr) {
        // The process-wide URL configuration outlives the store: it lets go of the store's
        // database first (the workers that save it are gone by now).
        UrlConfig* config = Configure::GetInstance()->GetUrlConfig();
        if (config->GetDatabase() == dataManager->GetCacheDb()) config->SetDatabase(nullptr);
    }
    ownedData.reset();
    dataManager = nullptr;
}
