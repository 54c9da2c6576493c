#include "client/catalogue_handlers.h"

#include "client/catalogue_tasks.h"
#include "client/task_runners.h"

BuyServiceManager::BuyServiceManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToPool) {}

void BuyServiceManager::Start(const std::string& account, const std::string& serviceId) {
    auto* task = new BuyServiceTask(account, serviceId);
    task->SetListener(this);
    PostTask(task);
}

// The browser shows the outcome; there is nothing to report here.
bool BuyServiceManager::OnTaskSucceeded(XTask*) { return true; }
bool BuyServiceManager::OnTaskFailed(XTask*) { return true; }
bool BuyServiceManager::OnTaskEmpty(XTask*) { return true; }
