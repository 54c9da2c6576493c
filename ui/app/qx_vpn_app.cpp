#include "ui/app/qx_vpn_app.h"

#include <commctrl.h>
#include <curl/curl.h>
#include <ole2.h>

#include "connection/sys_proxy_setting.h"
#include "connection/vpn.h"
#include "model/configure.h"
#include "ui/app/process_singleton.h"
#include "ui/dlg_login.h"

CQxVPNApp::CQxVPNApp() {
    gdiplusInput.GdiplusVersion = 1;
    gdiplusInput.DebugEventCallback = nullptr;
    gdiplusInput.SuppressBackgroundThread = FALSE;
    gdiplusInput.SuppressExternalCodecs = FALSE;
}

BOOL CQxVPNApp::InitInstance() {
    SetUnhandledExceptionFilter(&CQxVPNApp::UnhandledExceptionFilter);
    ProcessSingleton singleton;
    if (!singleton.Create(InstanceMutexPrefix)) {
        secondCopy = true;
        return FALSE;
    }
    // An earlier copy whose windows are gone may still be ending: this one shows its
    // window once that one has ended.
    if (!lifetime.Hold(InstanceMutexPrefix, kEarlierCopyWaitMs)) {
        secondCopy = true;
        return FALSE;
    }
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    Configure::GetInstance()->GetVpnConfig()->InitDefaults();
    OleInitialize(nullptr);
    curl_global_init(CURL_GLOBAL_ALL);
    CoInitialize(nullptr);
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    {
        CQxVPNDlg login;
        login.boundEnd = [this](unsigned long milliseconds) { endDeadline.Arm(milliseconds); };
        // Once nothing of this copy is on screen, a new start shows its window (after
        // waiting for this copy's end) instead of ending as a second copy.
        login.onWindowsGone = [this, &singleton] {
            handedOver = true;
            singleton.Close();
        };
        login.DoModal();
    }
    singleton.Close();
    return FALSE;
}

int CQxVPNApp::ExitInstance() {
    // A second copy leaves the running copy's connection and system proxy alone.
    if (secondCopy) return 0;
    // The login window has ended the facade (and with it the agent) already. Unless it
    // handed over to a new copy (with ours off and the user's own back first), the system
    // proxy is checked once more, without building anything.
    VPN::DestroyInstance();
    if (!handedOver) SysProxySetting::SwitchOffOurProxy();
    CoUninitialize();
    return 0;
}

LONG WINAPI CQxVPNApp::UnhandledExceptionFilter(EXCEPTION_POINTERS*) {
    // Inside a crash: nothing is built and no thread is waited for. The agent ends by
    // itself when our end of the link goes with this process.
    SysProxySetting::SwitchOffOurProxy();
    return EXCEPTION_EXECUTE_HANDLER;
}
