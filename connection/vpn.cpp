#include "connection/vpn.h"

#include <cstdlib>

#include "client/messages.h"
#include "client/task_manager.h"
#include "connection/account_refresh.h"
#include "connection/proxy_manager.h"
#include "connection/route_setter.h"
#include "connection/support_page.h"
#include "foundation/ansi_text.h"
#include "foundation/browser_agent.h"
#include "foundation/system_info.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/path_store.h"
#include "model/server_selecter.h"

std::function<bool(const std::string& url)> VPN::openWebAddress = [](const std::string& url) {
    return ShellOpenWebAddress(url, SW_SHOWNORMAL);
};

std::function<bool()> VPN::confirmUpdate = [] {
    const std::wstring title = AnsiToWide("新版本已發布！");
    const std::wstring text = AnsiToWide("點擊“確認”前往下載新版本VPN客戶端程序。\r是否確認前往下載？");
    return MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OKCANCEL) != IDCANCEL;
};

std::function<bool(const std::string& batchPath, HANDLE cancel)> VPN::runRouteBatch = &RunBatchHiddenAndRemove;

namespace {

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The chosen group of the stored list; false when none is chosen or it is not listed.
bool ChosenGroup(IDataStore* store, ServerGroupA& group) {
    const std::string id = store->GetSelectGroupId().GetGroupId();
    if (id.empty()) return false;
    const ServerList list = store->GetServerList();
    return list.FindGroup(id, group);
}

}  // namespace

VPN::VPN() : routeCancel(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    proxyManager->SetCheckUserState(this);
    proxyManager->SetReportListener(this);
    taskManager->SetConnectionEvents(this);
}

VPN::~VPN() {
    // Without a wait: a report still queued is dropped.
    Shutdown();
    FinishReports(0);
    // A refresh reads and writes the store: it ends (its transfer is bounded) first.
    refreshThreads.WaitAll();
    {
        // The routes stopped waiting for the interpreter; their batch does not outlive us.
        std::lock_guard<std::mutex> guard(routeLock);
        if (routeThread.joinable()) routeThread.join();
        DeleteFileA((dataManager->GetPathStore().GetBaseDir() + RouteSetter::kBatchName).c_str());
    }
    // The managers go while this object is whole: their threads still call into it.
    DestroyManagers();
}

void VPN::InitData() {
    dataManager->Init();
    Configure::GetInstance()->GetUrlConfig()->SetDatabase(dataManager->GetCacheDb());
    ownedSelecter = std::make_unique<ServerSelecter>(dataManager);
    selecter = ownedSelecter.get();
    dataManager->LoadSelectGroupIdFromCache();
}

void VPN::PropagateTarget() {
    taskManager->SetTarget(target);
    taskManager->PropagateTarget();
    dataManager->SetTarget(target);
    dataManager->PropagateTarget();
    proxyManager->SetTarget(target);
    proxyManager->PropagateTarget();
}

void VPN::OnLoggedIn() {
    loggedIn = true;
    Clear();
    if (selecter != nullptr) selecter->Select(dataManager->GetUser().IsVip());
    taskManager->GetBuyRecords();
    taskManager->SaveUserCache();
}

void VPN::OnLoggedOut() {
    Disconnect();
    SetCheckTimer(false);
    Post(WM_SET_UPLOAD_TIMER, 0, 0);
    loggedIn = false;
    Clear();
    dataManager->SetUserValid(false);
    dataManager->ClearBuyRecords();
}

void VPN::Connect() {
    std::lock_guard<std::mutex> guard(eventsLock);
    if (!eventsOpen || proxyManager->GetState() == Connected) return;
    ServerGroupA group;
    if (!ChosenGroup(dataManager, group)) return;
    SServer server = group.GetServerRef();
    // An attempt or a failed check this connection replaces has ended: the service hears
    // of that end before the new start.
    ReportConnectionEnd();
    dataManager->ResetTraffic();
    taskManager->NotifyConnect(server.GetPingHost());
    proxyManager->Connect(server);
}

void VPN::Shutdown() {
    {
        std::lock_guard<std::mutex> guard(eventsLock);
        if (!eventsOpen) return;
        eventsOpen = false;
        // Ours off first: the user's browsers must not be left on a proxy that is going.
        proxyManager->Stop();
        ReportConnectionEnd();
    }
    // Only the reports go on: every other request, and a refresh, gives up.
    ending = true;
    taskManager->EndRequests();
    SetEvent(routeCancel.Get());
    proxyManager->EndAgent();
}

bool VPN::FinishReports(unsigned long milliseconds) { return taskManager->FinishConnectionReports(milliseconds); }

void VPN::Disconnect() {
    std::lock_guard<std::mutex> guard(eventsLock);
    if (!eventsOpen) return;
    ReportConnectionEnd();
    // Also while Idle: nothing may stay in force, and ours stays off.
    proxyManager->Stop();
}

// The task manager sends these only for a connection it reported the start of and that
// has not ended, so a second end, or an end while nothing was reported, sends nothing.
void VPN::ReportConnectionEnd() {
    taskManager->NotifyDisconnect();
    UploadUserTrafficLocked();
    taskManager->EndReportedConnection();
}

bool VPN::UploadUserTraffic() {
    std::lock_guard<std::mutex> guard(eventsLock);
    return eventsOpen && UploadUserTrafficLocked();
}

bool VPN::UploadUserTrafficLocked() {
    const User user = dataManager->GetUser();
    if (atoi(user.GetLimitExpiration().c_str()) != 1 && user.GetAvailable() > 0) {
        taskManager->UpdateTraffic();
        return true;
    }
    Post(WM_SET_UPLOAD_TIMER, 0, 0);
    return false;
}

void VPN::OnTraffic(int64_t sent, int64_t received) {
    if (dataManager->AddTraffic(sent, received)) Post(WM_TRAFFIC_UPDATED, 0, 0);
}

void VPN::ReportUrlRecord(std::unique_ptr<XUrlRecord> record) {
    if (!record) return;
    ServerGroupA group;
    if (!ChosenGroup(dataManager, group)) return;
    const std::string host = group.GetServerRef().GetHost();
    if (!host.empty()) taskManager->ReportUrlRecord(host, *record);
}

bool VPN::HasService() {
    const User user = dataManager->GetUser();
    if (user.GetEnabled() != 0) return true;
    if (atoi(user.GetLimitExpiration().c_str()) == 1) {
        dataManager->UpdateUserExpired();
        return !dataManager->GetUser().IsExpired();
    }
    return user.GetAvailable() > 0;
}

bool VPN::IsGroupSelectable(uint32_t row) {
    const ServerList list = dataManager->GetServerList();
    ServerGroupA group;
    if (!list.GetAvailableGroupAt(row, group)) return false;
    if (dataManager->GetUser().IsVip()) return true;
    return group.GetVip() != "1";
}

void VPN::PingAllServers() {
    const ServerList list = dataManager->GetServerList();
    for (const ServerGroupA& group : list.GetGroupsRef()) {
        const SServer& server = group.GetServerRef();
        if (server.IsValid() && !server.IsQueued()) taskManager->StartServerPing(group.GetGroupId(), server.GetHost());
    }
}

bool VPN::DownloadMissingGroupImages() {
    const ServerList list = dataManager->GetServerList();
    if (list.AreImagesChecked()) return true;
    bool missing = false;
    for (const ServerGroupA& group : list.GetGroupsRef()) {
        if (FileExists(group.GetImagePath())) continue;
        missing = true;
        taskManager->DownloadFile(group.GetImageUrl(), group.GetImagePath(), group.GetImageTempPath());
    }
    if (!missing) dataManager->SetServerImagesChecked();
    return !missing;
}

bool VPN::ApplyRoutes() {
    std::lock_guard<std::mutex> guard(routeLock);
    if (routesRunning) return false;
    if (routeThread.joinable()) routeThread.join();
    routesRunning = true;
    routeThread = std::thread([this, cancel = routeCancel.Get()] {
        RouteSetter routes(dataManager);
        routes.runBatch = [cancel](const std::string& path) { return runRouteBatch(path, cancel); };
        routes.SetRoutes();
        routesRunning = false;
    });
    return true;
}

void VPN::CheckForUpdate() {
    Configure* configure = Configure::GetInstance();
    const std::string updateUrl = configure->GetUrlConfig()->GetUpdateUrl();
    if (!IsUpdateOffered(configure->GetVpnConfig()->GetVersion(), configure->GetUrlConfig()->GetDownVersion(),
                         updateUrl))
        return;
    if (confirmUpdate()) openWebAddress(updateUrl);
}

void VPN::OpenSupportPage() {
    const User user = dataManager->GetUser();
    if (user.GetPlanName().empty()) return;
    ServerGroupA group;
    if (!ChosenGroup(dataManager, group)) return;
    const std::string supportUrl = Configure::GetInstance()->GetUrlConfig()->GetSupportUrl();
    if (supportUrl.empty()) return;
    SupportPageFacts facts;
    facts.deviceCode = dataManager->GetDeviceCode().GetCodeWithSuffix();
    facts.userName = user.GetUserName();
    facts.planName = user.GetPlanName();
    facts.version = Configure::GetInstance()->GetVpnConfig()->GetVersion();
    facts.startTime = user.GetStartTime();
    facts.expiration = user.GetExpiration();
    facts.availableBytes = user.GetAvailable();
    facts.ruleMode = proxyManager->GetPacMode() != 0;
    facts.groupName = group.GetGroupName();
    facts.connected = proxyManager->GetState() != Idle;
    facts.serverId = group.GetServerRef().GetId();
    wchar_t os[200] = {};
    GetOsVersionName(os, 200);
    facts.osVersion = WideToAnsi(os);
    openWebAddress(BuildSupportPageUrl(supportUrl, facts));
}

void VPN::StartRefreshUserData() {
    refreshThreads.Start([this] { RefreshUserDataThread(this); });
}

void VPN::RefreshUserDataThread(VPN* vpn) {
    const std::string loginUrl = Configure::GetInstance()->GetUrlConfig()->GetLoginUrl();
    switch (RefreshUserData(vpn->dataManager, loginUrl, &vpn->ending)) {
        case RefreshOutcome::Applied:
            vpn->Post(WM_USER_UPDATED, 0, 0);
            vpn->Post(WM_SERVER_GROUPS_UPDATED, 0, 0);
            break;
        case RefreshOutcome::Unreadable:
            vpn->Post(WM_LOGIN_RESULT, 0, 0);
            break;
        default:
            break;
    }
}

void VPN::OnCheckPassed() {
    std::lock_guard<std::mutex> guard(eventsLock);
    if (eventsOpen) proxyManager->OnCheckPassed();
}

void VPN::OnCheckFailed() {
    std::lock_guard<std::mutex> guard(eventsLock);
    if (eventsOpen) proxyManager->OnCheckFailed();
}

void VPN::RequestServiceAddresses() { taskManager->GetUrl(); }

void VPN::LoadCache() { taskManager->LoadCache(); }

bool VPN::StartAgent() { return proxyManager->ExtractAgentFiles(); }

void VPN::SignIn(const std::string& account, const std::string& password) { taskManager->Login(account, password); }

void VPN::RegisterDevice() { taskManager->RegisterDevice(dataManager->GetDeviceCode().GetCodeWithSuffix()); }

void VPN::RecoverAccount() { taskManager->ForgetPassword(dataManager->GetDeviceCode().GetCodeWithSuffix()); }

bool VPN::ChangePassword(const std::string& current, const std::string& replacement) {
    return taskManager->ChangePassword(current, replacement);
}

void VPN::CheckAccount() { taskManager->CheckUser(); }

void VPN::RequestNotice() { taskManager->GetNotice(); }

void VPN::SaveUserCache() { taskManager->SaveUserCache(); }

User VPN::GetUser() { return dataManager->GetUser(); }

ServerList VPN::GetServerList() { return dataManager->GetServerList(); }

std::string VPN::GetChosenGroupId() { return dataManager->GetSelectGroupId().GetGroupId(); }

bool VPN::IsDataReady() { return dataManager->IsReady(); }

bool VPN::SetUserEnabled(int32_t enabled) { return dataManager->SetUserEnabled(enabled); }

ProxyState VPN::GetProxyState() { return proxyManager->GetState(); }

uint8_t VPN::GetPacMode() { return proxyManager->GetPacMode(); }

void VPN::SetPacMode(uint8_t mode) { proxyManager->SetPacMode(mode); }

std::string VPN::GetLocalPort() { return proxyManager->GetLocalPort(); }

IDataStore* VPN::CatalogueStore() { return dataManager; }

IVpnTaskManager* VPN::CatalogueTasks() { return taskManager; }
