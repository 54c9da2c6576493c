#include "client/task_manager.h"

#include "client/account_handlers.h"
#include "client/catalogue_handlers.h"
#include "client/catalogue_tasks.h"
#include "client/connection_report_handlers.h"
#include "client/local_work_handlers.h"
#include "client/messages.h"
#include "model/configure.h"
#include "model/data_store.h"

namespace {
std::string ClientVersion() { return Configure::GetInstance()->GetVpnConfig()->GetVersion(); }
}  // namespace

// The handlers receive `this` while later members are still unbuilt, so their constructors must
// not call back into the manager.
TaskManager::TaskManager(IDataStore* store)
    : DataUser(store),
      serverPingManager(std::make_unique<ServerPingManager>(store, this)),
      getUrlManager(std::make_unique<GetUrlManager>(store, this)),
      getBackupUrlManager(std::make_unique<GetUrlManager>(store, this)),
      accountLoginManager(std::make_unique<AccountLoginManager>(store, this)),
      deviceRegisterManager(std::make_unique<DeviceRegisterManager>(store, this)),
      changePasswordManager(std::make_unique<ChangePasswordManager>(store, this)),
      getNoticeManager(std::make_unique<GetNoticeManager>(store, this)),
      getServiceListManager(std::make_unique<GetServiceListManager>(store, this)),
      buyServiceManager(std::make_unique<BuyServiceManager>(store, this)),
      refreshUserDataHandler(std::make_unique<RefreshUserDataHandler>(store, this)),
      getBuyRecordManager(std::make_unique<GetBuyRecordManager>(store, this)),
      saveCacheManager(std::make_unique<SaveCacheManager>(store, this)),
      loadCacheManager(std::make_unique<LoadCacheManager>(store, this)),
      downloadFileManager(std::make_unique<DownloadFileManager>(store, this)),
      checkUserManager(std::make_unique<CheckUserManager>(store, this)),
      ssCheckManager(std::make_unique<SsCheckManager>(store, this)),
      notifyConnectManager(std::make_unique<NotifyConnectManager>(store, this, reportedConnection)),
      notifyDisconnectManager(std::make_unique<NotifyDisconnectManager>(store, this)),
      updateTrafficManager(std::make_unique<UpdateTrafficManager>(store, this)),
      forgetPasswordManager(std::make_unique<ForgetPasswordManager>(store, this)) {
    // Last, when every handler exists. A task posted before this point would be deleted unrun,
    // because its runner's slot is still empty.
    CreateTaskRunners();
}

TaskManager::~TaskManager() {
    // Tasks point to their handler as listener without owning it. Were the handlers freed before
    // the workers are joined, a task still running would report to a destroyed object.
    DestroyTaskRunners();
    // The handlers go with their members, after the workers.
}

// The list is kept by hand: a new handler must be added here too, or it is not given the window,
// and PostResult drops a result whose sender has no target.
void TaskManager::PropagateTarget() {
    MessageSender* handlers[] = {
        serverPingManager.get(),     getUrlManager.get(),          getBackupUrlManager.get(),
        accountLoginManager.get(),   deviceRegisterManager.get(),  changePasswordManager.get(),
        getNoticeManager.get(),      getServiceListManager.get(),  buyServiceManager.get(),
        refreshUserDataHandler.get(), getBuyRecordManager.get(),   saveCacheManager.get(),
        loadCacheManager.get(),      downloadFileManager.get(),    checkUserManager.get(),
        ssCheckManager.get(),        notifyConnectManager.get(),   notifyDisconnectManager.get(),
        updateTrafficManager.get(),  forgetPasswordManager.get(),
    };
    for (MessageSender* handler : handlers) {
        handler->target = target;
        handler->PropagateTarget();
    }
}

void TaskManager::SetConnectionEvents(IConnectionEvents* events) {
    checkUserManager->SetConnectionEvents(events);
    ssCheckManager->SetConnectionEvents(events);
}

// Both addresses are requested straight away, without waiting to see whether the first one fails.
// Each request has its own handler object.
bool TaskManager::GetUrl() {
    VpnConfig* config = Configure::GetInstance()->GetVpnConfig();
    getUrlManager->Start(config->GetAddressUrl());
    getBackupUrlManager->Start(config->GetBackupAddressUrl());
    return true;
}

// The start is announced before the request is queued, so that it always reaches the
// window before the result does.
bool TaskManager::RegisterDevice(const std::string& keychain) {
    Post(WM_LOGIN_STARTED, 0, 0);
    deviceRegisterManager->Start(keychain);
    return true;
}

bool TaskManager::Login(const std::string& account, const std::string& password) {
    // Refused before WM_LOGIN_STARTED is posted, so the window is not told of a sign-in that no
    // result would ever end.
    if (account.empty() || password.empty()) return false;
    Post(WM_LOGIN_STARTED, 0, 0);
    accountLoginManager->Start(account, password);
    return true;
}

bool TaskManager::ChangePassword(const std::string& oldPassword, const std::string& newPassword) {
    // A local copy: the validity check and the name sent come from one record, even if a worker
    // stores another user in between.
    const User user = dataStore->GetUser();
    if (!user.IsValid()) return false;
    changePasswordManager->Start(user.GetUserName(), oldPassword, newPassword);
    return true;
}

bool TaskManager::RefreshLogin() {
    const User user = dataStore->GetUser();
    if (!user.IsValid()) return false;
    // Covers the start alone, not the wait for the answer.
    std::lock_guard<std::mutex> guard(lock);
    refreshUserDataHandler->Start(user.GetUserName(), user.GetPassword());
    return true;
}

bool TaskManager::GetNotice() {
    getNoticeManager->Start(ClientVersion());
    return true;
}

bool TaskManager::GetServiceList() {
    // Ownership goes with the call: the task must not be touched or deleted here afterwards.
    getServiceListManager->Launch(new GetServiceListTask());
    return true;
}

bool TaskManager::GetBuyRecords() {
    const User user = dataStore->GetUser();
    if (!user.IsValid()) return false;
    getBuyRecordManager->Start(user.GetUserName());
    return true;
}

bool TaskManager::BuyService(const std::string& serviceId) {
    const User user = dataStore->GetUser();
    if (!user.IsValid()) return false;
    buyServiceManager->Start(user.GetUserName(), serviceId);
    return true;
}

bool TaskManager::NotifyConnect(const std::string& serverAddress) {
    const User user = dataStore->GetUser();
    if (!user.IsValid()) return false;
    // The lambda runs inside Begin, under its lock, so capturing locals by reference is sound, but
    // Start must not call back into reportedConnection. The number ties the answer to its
    // connection: if connection 1 ends and 2 begins, a late answer carrying 1 no longer matches
    // and leaves the timer alone.
    reportedConnection.Begin([&](uint32_t connection) {
        notifyConnectManager->Start(user.GetUserName(), serverAddress, connection);
    });
    return true;
}

// The reports look the accounting id up when they run on the VPN worker, after the
// connect report's answer: it is not known yet while the connect report is under way.
bool TaskManager::NotifyDisconnect() {
    // This does not mark the connection as ended, so a final traffic report can still follow;
    // EndReportedConnection has to come after both. The result is true even when no connection is
    // up and nothing was posted.
    reportedConnection.WhileUp([&] { notifyDisconnectManager->Start(); });
    return true;
}

bool TaskManager::UpdateTraffic() {
    // The counters now: the next connection starts them again from 0.
    const User user = dataStore->GetUser();
    // True means a connection is up, not that a report was posted: counters of 500 sent and 0
    // received post nothing and still return true.
    return reportedConnection.WhileUp([&] {
        if (user.GetUsedReceived() > 0) updateTrafficManager->Start(user.GetUsedSent(), user.GetUsedReceived());
    });
}

void TaskManager::EndReportedConnection() { reportedConnection.End(*this); }

bool TaskManager::FinishConnectionReports(unsigned long milliseconds) { return FinishVpnRunner(milliseconds); }

void TaskManager::EndRequests() { GiveUpRunnersButVpn(); }

bool TaskManager::CheckUser() {
    const User user = dataStore->GetUser();
    if (!user.IsValid()) return false;
    checkUserManager->Start(user.GetUserName(), user.GetSessionId());
    return true;
}

bool TaskManager::StartServerPing(const std::string& groupId, const std::string& host) {
    return serverPingManager->Start(groupId, host);
}

bool TaskManager::SaveUserCache() {
    saveCacheManager->Start(1);
    return true;
}

bool TaskManager::LoadCache() {
    loadCacheManager->Start();
    return true;
}

bool TaskManager::DownloadFile(const std::string& url, const std::string& finalPath, const std::string& tempPath) {
    downloadFileManager->Start(url, finalPath, tempPath);
    return true;
}

bool TaskManager::StartSsCheck() {
    ssCheckManager->Start();
    return true;
}

bool TaskManager::ReportUrlRecord(const std::string&, const XUrlRecord&) {
    return dataStore->GetUser().IsValid();
}

// Unlike ChangePassword, this asks for no valid user, so it can be started before a sign-in.
bool TaskManager::ForgetPassword(const std::string& keychain) {
    forgetPasswordManager->Start(keychain);
    return true;
}
