#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/connection_events.h"
#include "connection/agent_link_events.h"
#include "connection/check_user_state.h"
#include "connection/login_state.h"
#include "connection/proxy_state.h"
#include "connection/vpn_models.h"
#include "foundation/job_threads.h"
#include "foundation/unique_handle.h"
#include "foundation/xsingleton.h"
#include "model/server_list.h"
#include "model/user.h"

class IDataStore;
class IVpnTaskManager;
class ServerSelecter;

// The process-wide facade the windows reach the system through: owns the managers, holds
// the sign-in and account-check state, connects and disconnects, counts traffic, and
// runs the background refresh of the account. Created on first use, deleted by the
// login window (xsingleton<VPN>::DestroyInstance).
class VPN : public VPNModels,
            public LoginState,
            public CheckUserState,
            public xsingleton<VPN>,
            public IConnectionEvents,
            public IAgentReportListener {
public:
    VPN();
    ~VPN() override;

    void InitData();
    void PropagateTarget() override;
    void OnLoggedIn() override;
    void OnLoggedOut() override;

    // From any state but Connected; one under way (or a failed check) ends first.
    void Connect();
    // The one way a connection ends, whoever ends it (a click, a sign-out, a give-up, a
    // lost service, the account check): the service is told of the end of the connection
    // it was told of, then the state machine stops (Idle at once).
    void Disconnect() override;
    // The program's end, however it comes (any close, the end of the Windows session):
    // ours off with the user's own proxy back, the service told of the end of the
    // connection as a disconnect tells it, the agent ended. Afterwards nothing connects,
    // nothing reaches the agent, and no request but those reports starts: the ones under
    // way (a download, a refresh, the host routes' batch) are cut short. Only the first
    // call does anything.
    void Shutdown();
    // After Shutdown: the connection reports already posted get up to `milliseconds` to
    // reach the service, in posting order; what is left then is cut short or dropped.
    // True when they all went.
    bool FinishReports(unsigned long milliseconds);
    // The upload timer's tick: the traffic of the connection that is up, if any.
    bool UploadUserTraffic();
    void OnTraffic(int64_t sent, int64_t received) override;
    void ReportUrlRecord(std::unique_ptr<XUrlRecord> record) override;
    bool HasService();
    bool IsGroupSelectable(uint32_t row);
    void PingAllServers();
    bool DownloadMissingGroupImages();
    // Starts adding the host routes on a worker; false while an earlier start still runs.
    bool ApplyRoutes();
    static void CheckForUpdate();
    void OpenSupportPage();
    // Each refresh runs on a thread of its own that ends, and is let go, when it is done.
    void StartRefreshUserData();
    static void RefreshUserDataThread(VPN* vpn);
    // Refreshes started and not yet done.
    size_t RunningRefreshes() const { return refreshThreads.Running(); }

    // The connectivity check's verdict, from its worker.
    void OnCheckPassed() override;
    void OnCheckFailed() override;

    // What the windows ask of the system, on the user-interface thread. Requests return at
    // once; their outcome arrives as a window message.
    // Start-up: the service's addresses asked for, the cache loaded, the agent written
    // out with its link listening.
    void RequestServiceAddresses();
    void LoadCache();
    bool StartAgent();
    void SignIn(const std::string& account, const std::string& password);
    void RegisterDevice();
    void RecoverAccount();
    bool ChangePassword(const std::string& current, const std::string& replacement);
    void CheckAccount();
    void RequestNotice();
    void SaveUserCache();
    // The stored records the windows show (copies).
    User GetUser();
    ServerList GetServerList();
    std::string GetChosenGroupId();
    // A sign-in can start: the service's base URL is known and an account is stored.
    bool IsDataReady();
    // True when the account's usability changed.
    bool SetUserEnabled(int32_t enabled);
    // The connection as the windows show it.
    ProxyState GetProxyState();
    uint8_t GetPacMode();
    void SetPacMode(uint8_t mode);
    std::string GetLocalPort();
    // What the windows that show the catalogue (packages, purchase records, notice) are
    // made with: the store they read and the task manager they request through.
    IDataStore* CatalogueStore();
    IVpnTaskManager* CatalogueTasks();

    ServerSelecter* selecter = nullptr;

    // How a web address reaches the browser and how the user is asked about a new
    // version; the shell and a message box unless a test replaces them.
    static std::function<bool(const std::string& url)> openWebAddress;
    static std::function<bool()> confirmUpdate;
    // How the host-route batch runs (on the routes' worker); the command interpreter
    // unless a test replaces it. `cancel` is set when the facade goes.
    static std::function<bool(const std::string& batchPath, HANDLE cancel)> runRouteBatch;

private:
    // Caller holds eventsLock. The disconnect report, the final traffic report, and
    // nothing of that connection afterwards (the upload timer stops).
    void ReportConnectionEnd();
    bool UploadUserTrafficLocked();

    std::unique_ptr<ServerSelecter> ownedSelecter;
    // Connects, disconnects and uploads pass here, from the windows and the workers, one
    // at a time; closed before the managers go.
    std::mutex eventsLock;
    bool eventsOpen = true;
    JobThreads refreshThreads;
    // Set by Shutdown: a refresh under way gives up its transfer.
    std::atomic<bool> ending{false};
    // The host routes resolve names and wait for the interpreter: on a thread of their own.
    std::mutex routeLock;
    std::thread routeThread;
    std::atomic<bool> routesRunning{false};
    UniqueKernelHandle routeCancel;
};
