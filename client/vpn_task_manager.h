#pragma once
#include <string>

// Starts the requests to the web API. Every operation returns at once; what the windows
// need of the outcome arrives as a window message and as records in the data store. False
// means nothing was started.
class IVpnTaskManager {
public:
    virtual ~IVpnTaskManager() = default;

    virtual bool GetUrl() = 0;
    virtual bool RegisterDevice(const std::string& keychain) = 0;
    virtual bool ChangePassword(const std::string& oldPassword, const std::string& newPassword) = 0;
    virtual bool Login(const std::string& account, const std::string& password) = 0;
    virtual bool RefreshLogin() = 0;
    virtual bool GetNotice() = 0;
    virtual bool GetServiceList() = 0;
    virtual bool GetBuyRecords() = 0;
    virtual bool BuyService(const std::string& serviceId) = 0;
    virtual bool NotifyConnect(const std::string& serverAddress) = 0;
    virtual bool NotifyDisconnect() = 0;
    virtual bool UpdateTraffic() = 0;
    virtual bool CheckUser() = 0;
};
