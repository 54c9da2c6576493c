// Shows the server list and the change-password window with sample data for a look by
// eye (a screenshot of the test display):
//   DISPLAY=:57 scripts/wine-run --prefix <build>/wineprefix server_pages_look.exe [seconds]
// Built, not run by CTest. Uses the working folder of the prefix.
#include <windows.h>
#include <cstdlib>
#include "connection/vpn.h"
#include "model/data_manager.h"
#include "tests/ui/sample_groups.h"
#include "ui/dlg_change_password.h"
#include "ui/dlg_server_list.h"
#include "ui/kit/gdiplus_session.h"
#include "ui/kit/window.h"
#include "ui/kv_shared_objects.h"

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    HDESK desktop = CreateDesktopW(L"VexaWindowTests", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop) SetThreadDesktop(desktop);
    kit::GdiplusSession gdiplus;
    VPN* vpn = VPN::GetInstance();
    vpn->InitData();
    std::vector<ServerGroupA> groups{Group("a", "香港 01"), Group("b", "日本 VIP", "1"),
                                     Group("c", "台灣")};
    vpn->DataManagerForTesting()->SetServerList(groups);
    vpn->DataManagerForTesting()->SetSelectedGroupId("b");
    vpn->DataManagerForTesting()->MarkServerPingQueued("c", "127.0.0.1");
    User user = vpn->DataManagerForTesting()->GetUser();
    user.SetPassword("123456");
    vpn->DataManagerForTesting()->SetUser(user);
    {
        CDlgServerList list;
        CDlgChangePWD password;
        list.Create(nullptr);
        password.Create(nullptr);
        SavedWindowPos = {30, 30};
        list.ShowDialog();
        SavedWindowPos = {400, 30};
        password.ShowDialog();
        SetWindowTextW(password.newPasswordEdit.GetSafeHwnd(), L"12345");
        password.OnClickedOk();
        const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
        MSG msg;
        while (GetTickCount() < end) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) kit::PumpMessage(msg);
            Sleep(20);
        }
    }
    VPN::DestroyInstance();
    return 0;
}
