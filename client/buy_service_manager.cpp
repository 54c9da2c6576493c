#include "client/catalogue_handlers.h"

#include "client/catalogue_tasks.h"
#include "client/task_runners.h"

namespace {

// The browser shows the outcome; there is nothing to report here.
const RequestRow kBuyService = {
    .worker = &PostTaskToPool,
    .failureTexts = {},
};

}  // namespace

BuyServiceManager::BuyServiceManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kBuyService) {}

void BuyServiceManager::Start(const std::string& account, const std::string& serviceId) {
    Launch(new BuyServiceTask(account, serviceId));
}
