/*
 * Chooses the source on each call, so a manager handed in later takes effect at the next request.
 */
#include "ui/window_data_access.h"
#include "connection/vpn.h"

IDataStore* WindowDataAccess::Store() {
    return dataStore ? dataStore : xsingleton<VPN>::GetInstance()->CatalogueStore();
}

IVpnTaskManager* WindowDataAccess::Tasks() {
    return taskManager ? taskManager : xsingleton<VPN>::GetInstance()->CatalogueTasks();
}

VPN* LiveFacade() { return VPN::Exists() ? VPN::GetInstance() : nullptr; }
