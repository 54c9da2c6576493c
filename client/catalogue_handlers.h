#pragma once
#include <cstdint>
#include <string>

#include "client/vpn_task_handler.h"

class IDataStore;
class IVpnTaskManager;

// The handlers of the catalogue requests, all on the pool, each one row run by
// vpnTaskHandler. Apart from the address service, which reports its failures, they
// report only success.

// One address-service request: the first accepted answer fixes the URL configuration,
// posts WM_URLCONFIG_READY and asks for the service packages. Its answer must come
// within the completion wait.
class GetUrlManager : public vpnTaskHandler {
public:
    GetUrlManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& addressUrl);
};

// The service packages (the task manager starts them). A failed request is repeated a
// few times, with a pause between.
class GetServiceListManager : public vpnTaskHandler {
public:
    GetServiceListManager(IDataStore* store, IVpnTaskManager* manager);

    static constexpr int32_t kMaxRepeats = 3;
    static constexpr unsigned long kRepeatPauseMs = 2000;
};

class GetBuyRecordManager : public vpnTaskHandler {
public:
    GetBuyRecordManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& account);
};

class GetNoticeManager : public vpnTaskHandler {
public:
    GetNoticeManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& version);
};

// Opens the payment page of a package; nothing is reported.
class BuyServiceManager : public vpnTaskHandler {
public:
    BuyServiceManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& account, const std::string& serviceId);
};

// A group image: downloaded to the temporary path, then moved to the final one; a failed
// download leaves no temporary file.
class DownloadFileManager : public vpnTaskHandler {
public:
    DownloadFileManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& url, const std::string& finalPath, const std::string& tempPath);
};
