#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/buy_record.h"
#include "model/buy_record_list.h"
#include "model/device_code.h"
#include "model/notice.h"
#include "model/select_group_id.h"
#include "model/server_group.h"
#include "model/server_list.h"
#include "model/service.h"
#include "model/service_list.h"
#include "model/user.h"

class PathStore;
class UrlConfig;

// The one door to the data records. Any thread may call any operation: the getters hand
// out copies taken under the record's lock, and every change of a stored record goes
// through an operation here, which makes it under that lock. Nothing hands out a
// pointer into a stored record.
class IDataStore {
public:
    virtual ~IDataStore() = default;

    // Paths, cache database and empty records; once, before any other operation.
    virtual bool Init() = 0;

    // The first configuration wins; false for every later one.
    virtual bool SetUrlConfig(const UrlConfig& source) = 0;
    // The configuration's cache load and save, under the same lock as the setter.
    virtual bool LoadUrlConfigFromCache() = 0;
    virtual bool SaveUrlConfigToCache() = 0;
    // Copies into the stored user (which persists name and password).
    virtual bool SetUser(const User& source) = 0;
    // The caller's groups receive their image paths; the stored groups are replaced
    // only when the number of groups changes.
    virtual bool SetServerList(std::vector<ServerGroupA>& groups) = 0;
    virtual bool SetServiceList(const std::vector<Service>& services) = 0;
    virtual bool SetBuyRecords(const std::vector<BuyRecord>& records) = 0;
    virtual bool SetNotice(const Notice& source) = 0;

    // Copies. Keep a copy in a variable before taking references into it (its lists).
    // The copy of the user has no cache database: setting its name or password
    // writes the registry only, never the stored record or its cache rows.
    virtual User GetUser() = 0;
    virtual ServerList GetServerList() = 0;
    virtual ServiceList GetServiceList() = 0;
    virtual BuyRecordList GetBuyRecordList() = 0;
    virtual Notice GetNotice() = 0;
    virtual DeviceCode GetDeviceCode() = 0;
    virtual SelectGroupId GetSelectGroupId() = 0;
    // Filled once by Init and never changed afterwards.
    virtual const PathStore& GetPathStore() = 0;
    // A valid URL configuration with a sign-in URL, and a valid stored user.
    virtual bool IsReady() = 0;

    // The stored user, changed in place.
    virtual bool SetUserEnabled(int32_t enabled) = 0;  // true when it changed
    virtual void SetAvailableTraffic(int64_t bytes) = 0;
    virtual void SetConnectionAccounting(const std::string& accountingId, int32_t uploadInterval) = 0;
    virtual bool AddTraffic(int64_t sent, int64_t received) = 0;  // false: nothing counted
    virtual void ResetTraffic() = 0;
    virtual void SetUserPassword(const std::string& password) = 0;  // persists
    virtual void SetUserValid(bool valid) = 0;
    virtual bool UpdateUserExpired() = 0;  // true when it changed
    virtual bool LoadUserFromCache() = 0;
    virtual bool SaveUserToCache() = 0;
    // Runs `change` on the stored user under its lock, for a change made of several
    // steps. `change` must not call the store.
    virtual void WithUser(const std::function<void(User&)>& change) = 0;

    virtual bool LoadDeviceCodeFromCache() = 0;
    virtual bool SaveDeviceCodeToCache() = 0;

    // Sets the chosen group and saves it (a non-empty id only).
    virtual void SetSelectedGroupId(const std::string& groupId) = 0;
    virtual bool LoadSelectGroupIdFromCache() = 0;

    virtual void SetServerImagesChecked() = 0;
    // A server is named by its group's id and its host: the list may have been replaced
    // since it was read, and then the result goes nowhere (false).
    // Sets the queued flag unless it is set already; true when this call set it.
    virtual bool MarkServerPingQueued(const std::string& groupId, const std::string& host) = 0;
    // A ping's result: success stores the round trip; failure keeps it and sets failed.
    // Clears the queued flag either way.
    virtual bool StoreServerPing(const std::string& groupId, const std::string& host, bool succeeded,
                                 int32_t roundTripMs) = 0;
    virtual bool ClearServerPingQueued(const std::string& groupId, const std::string& host) = 0;

    // Empties the stored purchase records (sign-out).
    virtual void ClearBuyRecords() = 0;
    virtual void SetNoticeDismissed(bool dismissed) = 0;
};
