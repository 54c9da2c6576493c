#pragma once
#include <memory>
#include <string>
#include "ui/dlg_change_password.h"
#include "ui/dlg_server_list.h"
#include "ui/dlg_service.h"
#include "ui/gray_view_dlg_base.h"
#include "ui/kit/gdi.h"
#include "ui/rgn_dlg_main_browser.h"
#include "ui/rgn_dlg_main_timeup.h"
#include "ui/rgn_dlg_main_user.h"
#include "ui/rgn_dlg_main_vpn.h"
#include "ui/static_kv.h"

// The window the user works in once signed in: the account, the connection panel (state,
// server group, mode), the account panel, the browser panel, the connect button, the links
// and a tips line. It opens the server list, the service packages and the change-password
// window in its place, and greys itself under the expiry panel when the service has run
// out. It reports to the login window, which relays the results of the service to it.
class CDlgMain : public CGrayViewDlgBase {
public:
    static constexpr UINT_PTR kServiceTimer = 1;
    static constexpr UINT_PTR kConnectTimer = 5;
    static constexpr UINT kServiceCheckMs = 5000;
    static constexpr UINT kConnectGiveUpMs = 5000;

    // `store` and `tasks` (not owned) are what the package window is made with.
    CDlgMain(IDataStore* store, IVpnTaskManager* tasks);
    ~CDlgMain() override;

    void ShowDialog() override;
    void OnUserMessage(MSG* msg) override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void OnDestroyHook() override;
    void InitControls() override;
    // Service check, connection panel and button, account panel, account and version.
    void RefreshData() override;

    void RefreshUserPanel();
    // The panel and the button; arms the give-up while Connecting, disarms it after.
    void RefreshConnectState();
    // A connection that cannot go on (a ConnectionFailure, or 0: no answer in time):
    // ended as a disconnect ends it, and the tips line says why.
    void OnConnectionFailed(uint32_t why);
    // Text in the ANSI code page; empty hides the tips icon.
    void SetTipsText(const std::string& text);
    void ShowAccount();
    void ShowVersion();
    // The connect button's picture for a connection state; other values change nothing.
    void SetConnectImage(ProxyState state);
    void ShowTimeupPanel(bool on);
    void OnServerSelected(int row);
    // Stops the connection once the account has no service left.
    void CheckServiceState();
    void OpenServerList();
    void OpenServices();
    void StopAndNotify();

    void OnClickedConnect();
    void OnClickedChangePassword();
    void OnClickedContactSupport();
    void OnClickedSwitchAccount();

    std::unique_ptr<CDlgServerList> serverList;
    std::unique_ptr<CDlgServices> services;
    std::unique_ptr<CDlgChangePWD> changePasswordDialog;
    kit::Bitmap connectImage;
    kit::Bitmap connectingImage;
    kit::Bitmap disconnectImage;
    CStaticKv connectButton;
    CStaticKv changePasswordLink;
    CStaticKv supportLink;
    CStaticKv switchAccountLink;
    std::unique_ptr<CRgnDlgMainVPN> vpnPanel;
    std::unique_ptr<CRgnDlgMainUser> userPanel;
    std::unique_ptr<CRgnDlgMainBrowser> browserPanel;
    std::unique_ptr<CRgnDlgMainTimeup> timeupPanel;
    // The expiry panel was asked for while the window was not on screen: grey mode, which
    // dims a picture of the window, comes when the window is shown.
    bool timeupPanelPending = false;

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void CreateOwnedWindows();
    void DoDataExchange();
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void ArmGiveUp();

    bool giveUpArmed = false;
    IDataStore* const store;
    IVpnTaskManager* const tasks;

    kit::Bitmap logoImage;
    kit::Bitmap tipsIconImage;
};
