#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "client/reported_connection.h"
#include "client/task_runners.h"
#include "client/vpn_task_manager.h"
#include "foundation/message_sender.h"
#include "model/data_user.h"

class AccountLoginManager;
class BuyServiceManager;
class ChangePasswordManager;
class CheckUserManager;
class DeviceRegisterManager;
class DownloadFileManager;
class ForgetPasswordManager;
class GetBuyRecordManager;
class GetNoticeManager;
class GetServiceListManager;
class GetUrlManager;
class IConnectionEvents;
class IDataStore;
class LoadCacheManager;
class NotifyConnectManager;
class NotifyDisconnectManager;
class RefreshUserDataHandler;
class SaveCacheManager;
class ServerPingManager;
class SsCheckManager;
class UpdateTrafficManager;
class XUrlRecord;

// The single entry to the service client: owns one handler of each request kind (two for
// the address service) and the fourteen workers, and starts every request without waiting
// for it. Outcomes come back as window messages and as records in the data store.
class TaskManager : public MessageSender, public TaskRunnerManager, public IVpnTaskManager, public DataUser {
public:
    explicit TaskManager(IDataStore* store);
    // Stops and joins the workers first, so no report slot runs afterwards.
    ~TaskManager() override;
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Gives every handler this manager's window.
    void PropagateTarget() override;
    // Where the connectivity check's verdict and the account check's disconnect go; none
    // until the connection layer sets it.
    void SetConnectionEvents(IConnectionEvents* events);

    // IVpnTaskManager
    bool GetUrl() override;
    bool RegisterDevice(const std::string& keychain) override;
    bool ChangePassword(const std::string& oldPassword, const std::string& newPassword) override;
    bool Login(const std::string& account, const std::string& password) override;
    bool RefreshLogin() override;
    bool GetNotice() override;
    bool GetServiceList() override;
    bool GetBuyRecords() override;
    bool BuyService(const std::string& serviceId) override;
    // A connection begins: its connect report. The disconnect and traffic reports that
    // follow, until EndReportedConnection, are this connection's; at other times they
    // send nothing.
    bool NotifyConnect(const std::string& serverAddress) override;
    bool NotifyDisconnect() override;
    // False when no connection is up.
    bool UpdateTraffic() override;
    bool CheckUser() override;

    // The server of that group and host in the stored list; false when it is not there or
    // a ping of it is queued already.
    virtual bool StartServerPing(const std::string& groupId, const std::string& host);
    virtual bool SaveUserCache();
    virtual bool LoadCache();
    virtual bool DownloadFile(const std::string& url, const std::string& finalPath, const std::string& tempPath);
    virtual bool StartSsCheck();
    // Nothing is sent and the record is not kept; false before a valid sign-in.
    virtual bool ReportUrlRecord(const std::string& host, const XUrlRecord& record);
    virtual bool ForgetPassword(const std::string& keychain);
    // The connection the reports follow has ended (its disconnect and final traffic
    // reports already posted): nothing more is reported of it, and the upload timer
    // stops. Also when none was up.
    virtual void EndReportedConnection();
    // The program is ending: the connection reports already posted get up to
    // `milliseconds` to reach the service, in posting order; what is left then is cut
    // short or dropped, and no report goes out afterwards. True when they all went.
    bool FinishConnectionReports(unsigned long milliseconds);
    // The program is ending: no request but the connection reports starts any more, and
    // those under way are asked to give up. Returns at once.
    void EndRequests();

private:
    // Before the handlers, which keep a reference.
    ReportedConnection reportedConnection;
    std::unique_ptr<ServerPingManager> serverPingManager;
    std::unique_ptr<GetUrlManager> getUrlManager;
    std::unique_ptr<GetUrlManager> getBackupUrlManager;
    std::unique_ptr<AccountLoginManager> accountLoginManager;
    std::unique_ptr<DeviceRegisterManager> deviceRegisterManager;
    std::unique_ptr<ChangePasswordManager> changePasswordManager;
    std::unique_ptr<GetNoticeManager> getNoticeManager;
    std::unique_ptr<GetServiceListManager> getServiceListManager;
    std::unique_ptr<BuyServiceManager> buyServiceManager;
    std::unique_ptr<RefreshUserDataHandler> refreshUserDataHandler;
    std::unique_ptr<GetBuyRecordManager> getBuyRecordManager;
    std::unique_ptr<SaveCacheManager> saveCacheManager;
    std::unique_ptr<LoadCacheManager> loadCacheManager;
    std::unique_ptr<DownloadFileManager> downloadFileManager;
    std::unique_ptr<CheckUserManager> checkUserManager;
    std::unique_ptr<SsCheckManager> ssCheckManager;
    std::unique_ptr<NotifyConnectManager> notifyConnectManager;
    std::unique_ptr<NotifyDisconnectManager> notifyDisconnectManager;
    std::unique_ptr<UpdateTrafficManager> updateTrafficManager;
    std::unique_ptr<ForgetPasswordManager> forgetPasswordManager;

    // Held around the re-login start only.
    std::mutex lock;
};
