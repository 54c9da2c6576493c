#include "ui/window_data_access.h"
#include "client/task_manager.h"
#include "connection/vpn.h"
#include "model/data_manager.h"

IDataStore* WindowDataAccess::Store() {
    return dataStore ? dataStore : xsingleton<VPN>::GetInstance()->dataManager;
}

IVpnTaskManager* WindowDataAccess::Tasks() {
    return taskManager ? taskManager : xsingleton<VPN>::GetInstance()->taskManager;
}

VPN* LiveFacade() { return VPN::Exists() ? VPN::GetInstance() : nullptr; }
