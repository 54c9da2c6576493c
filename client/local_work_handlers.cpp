#include "client/local_work_handlers.h"

#include "client/connection_events.h"
#include "client/local_tasks.h"
#include "client/messages.h"
#include "client/ss_check_task.h"
#include "client/task_runners.h"
#include "model/data_store.h"

LoadCacheManager::LoadCacheManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToCacheRunner) {}

void LoadCacheManager::Start() {
    auto* task = new LoadCacheTask();
    task->SetListener(this);
    task->ResetCompletionEvent();
    PostTask(task);
}

// The login window waits for this message whatever the loads gave.
bool LoadCacheManager::OnTaskEmpty(XTask*) {
    try {
        dataStore->LoadUrlConfigFromCache();
        dataStore->LoadUserFromCache();
        dataStore->LoadDeviceCodeFromCache();
    } catch (...) {
    }
    Post(WM_CACHE_LOADED, 1, 0);
    return true;
}

SaveCacheManager::SaveCacheManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToPool) {}

void SaveCacheManager::Start(int32_t kind) {
    auto* task = new SaveCacheTask(kind);
    task->SetListener(this);
    PostTask(task);
}

bool SaveCacheManager::OnTaskEmpty(XTask* base) {
    switch (static_cast<SaveCacheTask*>(base)->kind) {
        case 0: dataStore->SaveUrlConfigToCache(); break;
        case 1: dataStore->SaveUserToCache(); break;
        case 2: dataStore->SaveDeviceCodeToCache(); break;
        default: break;
    }
    return true;
}

bool SaveCacheManager::OnTaskFailed(XTask*) { return true; }

ServerPingManager::ServerPingManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToPool) {}

bool ServerPingManager::Start(const std::string& groupId, const std::string& host) {
    if (!dataStore->MarkServerPingQueued(groupId, host)) return false;
    auto* task = new ServerPingTask(dataStore, groupId, host);
    task->SetListener(this);
    PostTask(task);
    return true;
}

// The outcome is in the server's ping state already.
bool ServerPingManager::OnTaskEmpty(XTask*) { return true; }

SsCheckManager::SsCheckManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToWebRunner) {}

void SsCheckManager::Start() {
    auto* task = new SsCheckTask();
    task->SetListener(this);
    PostTask(task);
}

bool SsCheckManager::OnTaskSucceeded(XTask*) {
    if (IConnectionEvents* events = connectionEvents) events->OnCheckPassed();
    return true;
}

bool SsCheckManager::OnTaskEmpty(XTask*) {
    if (IConnectionEvents* events = connectionEvents) events->OnCheckPassed();
    return true;
}

bool SsCheckManager::OnTaskFailed(XTask*) {
    if (IConnectionEvents* events = connectionEvents) events->OnCheckFailed();
    return true;
}

SsResetServerManager::SsResetServerManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToPool) {}

void SsResetServerManager::Start(int32_t number) {
    auto* task = new ResetSServerTask(number);
    task->SetListener(this);
    PostTask(task);
}
