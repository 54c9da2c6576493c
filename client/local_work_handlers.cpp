/*
 * Runs the local jobs through vpnTaskHandler: cache load, cache save, server ping and connection
 * check. Each Start launches a task, and the job's row names its worker and the functions that
 * follow. The cache tasks do nothing in Run, so their store calls happen in the readAnswer
 * functions; the ping does its work in the task, and the check's outcome is passed on as a
 * verdict.
 */
#include "client/local_work_handlers.h"

#include "client/connection_events.h"
#include "client/local_tasks.h"
#include "client/messages.h"
#include "client/ss_check_task.h"
#include "client/task_runners.h"
#include "model/data_store.h"

namespace {

// The login window waits for this message whatever the loads gave.
RequestOutcome LoadCache(vpnTaskHandler& handler, XTask&) {
    IDataStore* store = handler.GetDataStore();
    // A throw skips the loads after it: if the user load throws, the device code is not loaded,
    // yet the message below still goes out.
    try {
        store->LoadUrlConfigFromCache();
        store->LoadUserFromCache();
        store->LoadDeviceCodeFromCache();
    } catch (...) {
    }
    handler.Post(WM_CACHE_LOADED, 1, 0);
    return RequestOutcome::Nothing();
}

RequestOutcome SaveCache(vpnTaskHandler& handler, XTask& task) {
    IDataStore* store = handler.GetDataStore();
    // The task carries only the kind, so what gets saved is the store's record at this moment, not
    // at the time of Start. An unknown kind saves nothing.
    switch (static_cast<SaveCacheTask&>(task).kind) {
        case 0: store->SaveUrlConfigToCache(); break;
        case 1: store->SaveUserToCache(); break;
        case 2: store->SaveDeviceCodeToCache(); break;
        default: break;
    }
    return RequestOutcome::Nothing();
}

RequestOutcome CheckPassed(vpnTaskHandler& handler, XTask&) {
    // This cast holds only while the row kSsCheck belongs to SsCheckManager alone.
    static_cast<SsCheckManager&>(handler).TellVerdict(true);
    return RequestOutcome::Nothing();
}

void CheckFailed(vpnTaskHandler& handler, XTask&) { static_cast<SsCheckManager&>(handler).TellVerdict(false); }

const RequestRow kLoadCache = {
    .worker = &PostTaskToCacheRunner,
    .failureTexts = {},
    .readAnswer = &LoadCache,
};

const RequestRow kSaveCache = {
    .worker = &PostTaskToPool,
    .failureTexts = {},
    .readAnswer = &SaveCache,
};

// The outcome is in the server's ping state already.
const RequestRow kServerPing = {
    .worker = &PostTaskToPool,
    .failureTexts = {},
};

const RequestRow kSsCheck = {
    .worker = &PostTaskToWebRunner,
    .failureTexts = {},
    .readAnswer = &CheckPassed,
    .afterFailure = &CheckFailed,
};

}  // namespace

LoadCacheManager::LoadCacheManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kLoadCache) {}

void LoadCacheManager::Start() { Launch(new LoadCacheTask()); }

SaveCacheManager::SaveCacheManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kSaveCache) {}

void SaveCacheManager::Start(int32_t kind) { Launch(new SaveCacheTask(kind)); }

ServerPingManager::ServerPingManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kServerPing) {}

bool ServerPingManager::Start(const std::string& groupId, const std::string& host) {
    // Marked before the launch, so a second Start for the same server is refused while its ping is
    // queued. The task clears the mark when it stores the outcome or catches an exception.
    if (!dataStore->MarkServerPingQueued(groupId, host)) return false;
    Launch(new ServerPingTask(dataStore, groupId, host));
    return true;
}

SsCheckManager::SsCheckManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kSsCheck) {}

void SsCheckManager::Start() { Launch(new SsCheckTask(probes)); }

void SsCheckManager::TellVerdict(bool passed) {
    // Read once, so the null test and the call use the same pointer even if SetConnectionEvents
    // runs on another thread in between.
    IConnectionEvents* events = connectionEvents;
    if (events == nullptr) return;
    if (passed)
        events->OnCheckPassed();
    else
        events->OnCheckFailed();
}
