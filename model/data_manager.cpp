/*
 * Holds the program's shared records, such as the user, the servers, the purchases and the notice,
 * and loads or saves some of them through one cache database. A record's methods lock its own
 * mutex, and getters hand out copies, so callers work on them without a lock. Init must run first:
 * until then the records it creates are missing, and getters return default copies. Packages and
 * purchases are the two records locked together, in that order, with namesLock last.
 */
#include "model/data_manager.h"

#include "foundation/cache_db.h"
#include "foundation/damaged_file.h"
#include "foundation/link_log.h"
#include "model/agent_conf.h"
#include "model/configure.h"
#include "model/path_creater.h"
#include "model/path_store.h"

namespace {

using Guard = std::lock_guard<std::mutex>;

UrlConfig& TheUrlConfig() { return *Configure::GetInstance()->GetUrlConfig(); }

// A cache file that no longer reads under the key would swallow every later write, so
// nothing would be remembered again: it is kept aside, for whoever wants to look into
// it, and a new file takes its place. One that cannot be moved stays in use as it is.
// The line goes to the daily log in the working folder, the cache file's folder.
void ReplaceDamagedCacheDb(CacheDB& db, const std::string& path, const std::string& key) {
    // Keeps the trailing backslash, so cutting folder.size() characters from the new path leaves
    // the bare file name for the log. A path without a backslash gives an empty folder, since npos
    // + 1 is 0.
    const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    db.Close();
    std::string aside;
    if (SetDamagedFileAside(path, aside)) {
        WriteLinkLog(folder, "cache file damaged, moved to %s and made anew", aside.substr(folder.size()).c_str());
    } else {
        WriteLinkLog(folder, "cache file damaged, left in place: it cannot be moved errorcode:%lu", GetLastError());
    }
    // Runs in both cases: it makes a new file after a move, or opens the damaged one again.
    db.Open(path, key);
}

}  // namespace

DataManager::DataManager() : pathStore(std::make_unique<PathStore>()) {}
DataManager::~DataManager() = default;

std::unique_ptr<CacheDB> DataManager::CreateCacheDb(const std::string& path, const std::string& key) {
    auto db = std::make_unique<CacheDB>();
    // Without a database the records simply stay in memory.
    db->Open(path, key);
    if (db->IsDamaged()) ReplaceDamagedCacheDb(*db, path, key);
    // Comes after any replacement, so a newly made file gets its columns too. The returned pointer
    // is never null, even when the file could not be opened.
    db->CreateTable({"username", "password", "devicecode", "loginurl", "updateurl", "homepage", "supporturl",
                     "downversion", "group_id", "logurl", "logamout", "logupdatetime"});
    return db;
}

bool DataManager::Init() {
    // The paths must be filled in first, as the agent's configuration path and the cache path are
    // both taken from pathStore below.
    PathCreater().CreatePaths(pathStore.get());
    // The URL configuration lists the sign-in host in the agent's configuration file;
    // the file is the one in the working folder (the connection layer reads the same path).
    SetAgentConfPathProvider([path = pathStore->GetAgentConfPath()] { return path; });
    // Opened before the user, device code and chosen group are made, because each is handed this
    // raw pointer; cacheDb must therefore outlive them.
    cacheDb = CreateCacheDb(pathStore->GetCacheDbPath(), Configure::GetInstance()->GetVpnConfig()->GetCacheKey());
    {
        Guard guard(userLock);
        user = std::make_unique<User>(cacheDb.get());
    }
    {
        Guard guard(deviceCodeLock);
        deviceCode = std::make_unique<DeviceCode>(cacheDb.get());
    }
    {
        Guard guard(selectGroupIdLock);
        selectGroupId = std::make_unique<SelectGroupId>(cacheDb.get());
    }
    {
        Guard guard(serverListLock);
        serverList = std::make_unique<ServerList>();
    }
    {
        Guard guard(serviceListLock);
        serviceList = std::make_unique<ServiceList>();
    }
    {
        Guard guard(buyRecordsLock);
        buyRecordList = std::make_unique<BuyRecordList>();
    }
    {
        Guard guard(noticeLock);
        notice = std::make_unique<Notice>();
    }
    return true;
}

// --- URL configuration -------------------------------------------------------------

bool DataManager::SetUrlConfig(const UrlConfig& source) {
    Guard guard(urlConfigLock);
    UrlConfig& config = TheUrlConfig();
    // Once a configuration is marked updated, another one is refused with false and the stored one
    // stays.
    if (config.IsUpdated()) return false;
    config.CopyFrom(&source);
    config.SetValid(true);
    config.SetUpdated(true);
    return true;
}

bool DataManager::LoadUrlConfigFromCache() {
    Guard guard(urlConfigLock);
    return TheUrlConfig().LoadFromCache();
}

bool DataManager::SaveUrlConfigToCache() {
    Guard guard(urlConfigLock);
    return TheUrlConfig().SaveToCache();
}

// The inner block frees urlConfigLock before userLock is taken, so the two are never held together
// here. The answer joins two moments and may be out of date as soon as it is returned.
bool DataManager::IsReady() {
    {
        Guard guard(urlConfigLock);
        const UrlConfig& config = TheUrlConfig();
        if (!config.IsValid() || config.GetLoginUrl().empty()) return false;
    }
    Guard guard(userLock);
    return user && user->IsValid();
}

// --- the user ------------------------------------------------------------------------

bool DataManager::SetUser(const User& source) {
    Guard guard(userLock);
    if (!user) return false;
    user->CopyFrom(&source);
    user->SetValid(true);
    user->SetUpdated(true);
    user->UpdateExpired();
    return true;
}

User DataManager::GetUser() {
    Guard guard(userLock);
    User copy = user ? *user : User();
    // Cuts the copy off from the cache database, leaving reads and writes of it to the stored user
    // under userLock. The device code and chosen group getters do the same.
    copy.SetDatabase(nullptr);
    return copy;
}

bool DataManager::SetUserEnabled(int32_t enabled) {
    Guard guard(userLock);
    return user && user->SetEnabled(enabled);
}

void DataManager::SetAvailableTraffic(int64_t bytes) {
    Guard guard(userLock);
    if (user) user->SetAvailable(bytes);
}

void DataManager::SetConnectionAccounting(const std::string& accountingId, int32_t uploadInterval) {
    Guard guard(userLock);
    if (!user) return;
    user->SetAccountingId(accountingId);
    user->SetUploadInterval(uploadInterval);
}

bool DataManager::AddTraffic(int64_t sent, int64_t received) {
    // Read before taking the user's lock: no two record locks at once.
    const float multiple = TheUrlConfig().GetTrafficMultiple();
    Guard guard(userLock);
    return user && user->AddUsage(sent, received, multiple);
}

void DataManager::ResetTraffic() {
    Guard guard(userLock);
    if (user) user->ResetUsage();
}

void DataManager::SetUserPassword(const std::string& password) {
    Guard guard(userLock);
    if (user) user->SetPassword(password);
}

void DataManager::SetUserValid(bool valid) {
    Guard guard(userLock);
    if (user) user->SetValid(valid);
}

bool DataManager::UpdateUserExpired() {
    Guard guard(userLock);
    return user && user->UpdateExpired();
}

bool DataManager::LoadUserFromCache() {
    Guard guard(userLock);
    return user && user->LoadFromCache();
}

bool DataManager::SaveUserToCache() {
    Guard guard(userLock);
    return user && user->SaveToCache();
}

// Runs change while userLock is held, so several fields can be altered as one step. change must
// not call back into a method that locks the user, since std::mutex cannot be locked twice by one
// thread, and must not keep the reference.
void DataManager::WithUser(const std::function<void(User&)>& change) {
    Guard guard(userLock);
    if (user) change(*user);
}

// --- device code and chosen group ------------------------------------------------------

DeviceCode DataManager::GetDeviceCode() {
    Guard guard(deviceCodeLock);
    DeviceCode copy = deviceCode ? *deviceCode : DeviceCode();
    copy.SetDatabase(nullptr);
    return copy;
}

bool DataManager::LoadDeviceCodeFromCache() {
    Guard guard(deviceCodeLock);
    return deviceCode && deviceCode->LoadFromCache();
}

bool DataManager::SaveDeviceCodeToCache() {
    Guard guard(deviceCodeLock);
    return deviceCode && deviceCode->SaveToCache();
}

SelectGroupId DataManager::GetSelectGroupId() {
    Guard guard(selectGroupIdLock);
    SelectGroupId copy = selectGroupId ? *selectGroupId : SelectGroupId();
    copy.SetDatabase(nullptr);
    return copy;
}

// Saves at once under the same lock, so two callers cannot leave one group in memory and another
// in the cache. The result of the save is not passed on.
void DataManager::SetSelectedGroupId(const std::string& groupId) {
    Guard guard(selectGroupIdLock);
    if (!selectGroupId) return;
    selectGroupId->SetGroupId(groupId);
    selectGroupId->SaveToCache();
}

bool DataManager::LoadSelectGroupIdFromCache() {
    Guard guard(selectGroupIdLock);
    return selectGroupId && selectGroupId->LoadFromCache();
}

// --- server groups -----------------------------------------------------------------------

void DataManager::AssignGroupImagePaths(std::vector<ServerGroupA>& groups) const {
    for (ServerGroupA& group : groups) {
        std::string finalPath;
        std::string tempPath;
        pathStore->MakeDownloadPaths(group.GetImageUrl(), finalPath, tempPath);
        group.SetImagePath(finalPath);
        group.SetImageTempPath(tempPath);
    }
}

bool DataManager::SetServerList(std::vector<ServerGroupA>& groups) {
    Guard guard(serverListLock);
    // Changes the caller's own groups, which therefore have their image paths even when the stored
    // list is kept below.
    AssignGroupImagePaths(groups);
    // A list of the same length keeps the stored groups with their chosen servers and
    // ping state.
    if (serverList && groups.size() != serverList->GetGroupsRef().size()) {
        serverList->SetGroups(groups);
        serverList->SetValid(true);
        serverList->SetUpdated(true);
    }
    return true;
}

ServerList DataManager::GetServerList() {
    Guard guard(serverListLock);
    return serverList ? *serverList : ServerList();
}

void DataManager::SetServerImagesChecked() {
    Guard guard(serverListLock);
    if (serverList) serverList->SetImagesChecked();
}

// Looks the server up by group and host on each call, since the list may have been replaced while
// a ping was under way. It returns false when nothing matches or change reports no alteration.
bool DataManager::ChangeServer(const std::string& groupId, const std::string& host,
                               const std::function<bool(SServer&)>& change) {
    Guard guard(serverListLock);
    if (!serverList) return false;
    bool changed = false;
    for (ServerGroupA& group : serverList->GetGroupsRef()) {
        SServer& server = group.GetServerRef();
        // change stands before || so that it runs for each match; with the operands swapped, the
        // first success would skip the rest.
        if (group.GetGroupId() == groupId && server.GetHost() == host) changed = change(server) || changed;
    }
    return changed;
}

// Test and mark happen under one lock: if two callers ask for the same server, the second gets
// false and need not queue a ping.
bool DataManager::MarkServerPingQueued(const std::string& groupId, const std::string& host) {
    return ChangeServer(groupId, host, [](SServer& server) {
        if (server.IsQueued()) return false;
        server.SetQueued(true);
        return true;
    });
}

bool DataManager::StoreServerPing(const std::string& groupId, const std::string& host, bool succeeded,
                                  int32_t roundTripMs) {
    return ChangeServer(groupId, host, [&](SServer& server) {
        // A failed ping keeps the last good time: after 40 ms and then a failure, roundTripMs is
        // still 40 and failed is true.
        if (succeeded) server.roundTripMs = roundTripMs;
        server.failed = !succeeded;
        server.SetQueued(false);
        return true;
    });
}

// Takes back the mark without a result, leaving time and failure state alone, so the server can be
// queued again.
bool DataManager::ClearServerPingQueued(const std::string& groupId, const std::string& host) {
    return ChangeServer(groupId, host, [](SServer& server) {
        server.SetQueued(false);
        return true;
    });
}

// --- service packages and purchase records ------------------------------------------------

void DataManager::ResolveBuyRecordNames() {
    Guard guard(namesLock);
    if (!serviceList || !buyRecordList) return;
    if (!serviceList->IsValid() || !buyRecordList->IsValid() || buyRecordList->AreNamesResolved()) return;
    for (BuyRecord& record : buyRecordList->GetRecordsRef()) {
        if (record.GetServiceName().empty()) record.SetServiceName(serviceList->FindNameById(record.GetServiceId()));
    }
    buyRecordList->SetNamesResolved(true);
}

bool DataManager::SetServiceList(const std::vector<Service>& services) {
    Guard servicesGuard(serviceListLock);
    if (serviceList) {
        serviceList->SetServices(services);
        serviceList->SetValid(true);
        serviceList->SetUpdated(true);
    }
    // Taken while serviceListLock is still held, as the names need both lists to stand still.
    Guard recordsGuard(buyRecordsLock);
    ResolveBuyRecordNames();
    return true;
}

bool DataManager::SetBuyRecords(const std::vector<BuyRecord>& records) {
    // The same order as SetServiceList: the service list's lock first.
    Guard servicesGuard(serviceListLock);
    Guard recordsGuard(buyRecordsLock);
    if (buyRecordList) {
        buyRecordList->SetRecords(records);
        buyRecordList->SetValid(true);
        buyRecordList->SetUpdated(true);
        // Must be cleared before the call below, which returns at once when the names count as
        // resolved.
        buyRecordList->SetNamesResolved(false);
    }
    ResolveBuyRecordNames();
    return true;
}

ServiceList DataManager::GetServiceList() {
    Guard guard(serviceListLock);
    return serviceList ? *serviceList : ServiceList();
}

BuyRecordList DataManager::GetBuyRecordList() {
    Guard guard(buyRecordsLock);
    return buyRecordList ? *buyRecordList : BuyRecordList();
}

void DataManager::ClearBuyRecords() {
    Guard guard(buyRecordsLock);
    if (!buyRecordList) return;
    buyRecordList->SetRecords({});
    buyRecordList->SetNamesResolved(false);
}

// --- notice ------------------------------------------------------------------------------

bool DataManager::SetNotice(const Notice& source) {
    Guard guard(noticeLock);
    if (!notice) return true;
    // A different notice is shown again.
    if (source.GetContent() != notice->GetContent() || source.GetEndDateTime() != notice->GetEndDateTime())
        notice->SetDismissed(false);
    // Copied only after the comparison, which would otherwise find the two equal and leave a new
    // notice dismissed.
    notice->CopyFrom(&source);
    notice->SetValid(true);
    notice->SetUpdated(true);
    return true;
}

Notice DataManager::GetNotice() {
    Guard guard(noticeLock);
    return notice ? *notice : Notice();
}

void DataManager::SetNoticeDismissed(bool dismissed) {
    Guard guard(noticeLock);
    if (notice) notice->SetDismissed(dismissed);
}

// Hands out a reference without a lock. The object is made in the constructor and lives as long as
// DataManager, but its paths are filled in by Init.
const PathStore& DataManager::GetPathStore() { return *pathStore; }
