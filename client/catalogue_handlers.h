#pragma once
#include <cstdint>
#include <string>

#include "client/vpn_task_handler.h"

class IDataStore;
class IVpnTaskManager;

// The handlers of the catalogue requests, all on the pool. Apart from the address
// service, which records its failures, they report only success.

// One address-service request: the first accepted answer fixes the URL configuration,
// posts WM_URLCONFIG_READY and asks for the service packages.
class GetUrlManager : public vpnTaskHandler {
public:
    GetUrlManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& addressUrl);
    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;
};

// The service packages. A failed request is repeated a few times, with a pause between.
class GetServiceListManager : public vpnTaskHandler {
public:
    GetServiceListManager(IDataStore* store, IVpnTaskManager* manager);
    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;

    static constexpr int32_t kMaxRepeats = 3;
    static constexpr unsigned long kRepeatPauseMs = 2000;
};

class GetBuyRecordManager : public vpnTaskHandler {
public:
    GetBuyRecordManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& account);
    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;
};

class GetNoticeManager : public vpnTaskHandler {
public:
    GetNoticeManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& version);
    bool OnTaskSucceeded(XTask* task) override;
};

// Opens the payment page of a package; nothing is reported.
class BuyServiceManager : public vpnTaskHandler {
public:
    BuyServiceManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& account, const std::string& serviceId);
    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;
    bool OnTaskEmpty(XTask* task) override;
};

// A group image: downloaded to the temporary path, then moved to the final one; a failed
// download leaves no temporary file.
class DownloadFileManager : public vpnTaskHandler {
public:
    DownloadFileManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& url, const std::string& finalPath, const std::string& tempPath);
    bool OnTaskFailed(XTask* task) override;
    bool OnTaskEmpty(XTask* task) override;
};
