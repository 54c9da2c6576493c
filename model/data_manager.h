#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/message_sender.h"
#include "model/data_store.h"

class CacheDB;
class PathStore;

// The data store: owns the stored records, the program paths and the cache database.
//
// Locking. Every stored record has its own lock, and every operation holds the lock of
// the one record it reads or writes for the whole of the read or write: readers get
// copies, writers copy in, and nothing hands out a pointer into a record, so no thread
// touches a record without its lock. Only one operation needs two records: filling in
// the purchase-record names from the service list takes serviceListLock, then
// buyRecordsLock, then namesLock, from both list setters; nothing takes two of them in
// another order, and no other two record locks are ever held at once. WithUser's
// function runs under userLock and must not call the store. The URL configuration's
// own lock, the cache database and the registry are taken inside ours, never around.
class DataManager : public MessageSender, public IDataStore {
public:
    DataManager();
    ~DataManager() override;
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    bool Init() override;

    bool SetUrlConfig(const UrlConfig& source) override;
    bool LoadUrlConfigFromCache() override;
    bool SaveUrlConfigToCache() override;
    bool SetUser(const User& source) override;
    bool SetServerList(std::vector<ServerGroupA>& groups) override;
    bool SetServiceList(const std::vector<Service>& services) override;
    bool SetBuyRecords(const std::vector<BuyRecord>& records) override;
    bool SetNotice(const Notice& source) override;

    User GetUser() override;
    ServerList GetServerList() override;
    ServiceList GetServiceList() override;
    BuyRecordList GetBuyRecordList() override;
    Notice GetNotice() override;
    DeviceCode GetDeviceCode() override;
    SelectGroupId GetSelectGroupId() override;
    const PathStore& GetPathStore() override;
    bool IsReady() override;

    bool SetUserEnabled(int32_t enabled) override;
    void SetAvailableTraffic(int64_t bytes) override;
    void SetConnectionAccounting(const std::string& accountingId, int32_t uploadInterval) override;
    bool AddTraffic(int64_t sent, int64_t received) override;
    void ResetTraffic() override;
    void SetUserPassword(const std::string& password) override;
    void SetUserValid(bool valid) override;
    bool UpdateUserExpired() override;
    bool LoadUserFromCache() override;
    bool SaveUserToCache() override;
    void WithUser(const std::function<void(User&)>& change) override;

    bool LoadDeviceCodeFromCache() override;
    bool SaveDeviceCodeToCache() override;

    void SetSelectedGroupId(const std::string& groupId) override;
    bool LoadSelectGroupIdFromCache() override;

    void SetServerImagesChecked() override;
    bool MarkServerPingQueued(const std::string& groupId, const std::string& host) override;
    bool StoreServerPing(const std::string& groupId, const std::string& host, bool succeeded,
                         int32_t roundTripMs) override;
    bool ClearServerPingQueued(const std::string& groupId, const std::string& host) override;

    void ClearBuyRecords() override;
    void SetNoticeDismissed(bool dismissed) override;

    // The database the URL configuration is bound to; null before Init.
    CacheDB* GetCacheDb() const { return cacheDb.get(); }

    static std::unique_ptr<CacheDB> CreateCacheDb(const std::string& path, const std::string& key);

private:
    void AssignGroupImagePaths(std::vector<ServerGroupA>& groups) const;
    // Caller holds serviceListLock and buyRecordsLock.
    void ResolveBuyRecordNames();
    // Runs `change` on every stored server of that group and host; caller holds no lock.
    bool ChangeServer(const std::string& groupId, const std::string& host, const std::function<bool(SServer&)>& change);

    // Declared first so that they outlive the records, and the database the records.
    std::mutex urlConfigLock;
    std::mutex noticeLock;
    std::mutex userLock;
    std::mutex serverListLock;
    std::mutex serviceListLock;
    std::mutex buyRecordsLock;
    std::mutex namesLock;
    std::mutex deviceCodeLock;
    std::mutex selectGroupIdLock;
    std::unique_ptr<CacheDB> cacheDb;
    std::unique_ptr<User> user;
    std::unique_ptr<ServerList> serverList;
    std::unique_ptr<ServiceList> serviceList;
    std::unique_ptr<BuyRecordList> buyRecordList;
    std::unique_ptr<Notice> notice;
    std::unique_ptr<DeviceCode> deviceCode;
    std::unique_ptr<PathStore> pathStore;
    std::unique_ptr<SelectGroupId> selectGroupId;
};
