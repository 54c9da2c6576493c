// Shows the main window with sample data, and a second one greyed under the expiry
// panel, for a look by eye (a screenshot of the test display):
//   DISPLAY=:57 scripts/wine-run --prefix <build>/wineprefix main_window_look.exe [seconds] [state] [tips]
// state: the connection state to show (0 idle ... 4 connected; default 4); tips: the tips
// line's text (default "網絡錯誤"). Built, not run by CTest. Uses the working folder of the
// prefix.
#include <windows.h>
#include <cstdlib>
#include "connection/proxy_manager.h"
#include "connection/vpn.h"
#include "model/data_manager.h"
#include "tests/ui/sample_groups.h"
#include "ui/dlg_main.h"
#include "ui/kit/gdiplus_session.h"
#include "ui/kit/window.h"
#include "ui/kv_shared_objects.h"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int state = argc > 2 ? std::atoi(argv[2]) : Connected;
    HDESK desktop = CreateDesktopW(L"VexaWindowTests", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop) SetThreadDesktop(desktop);
    kit::GdiplusSession gdiplus;
    VPN* vpn = VPN::GetInstance();
    vpn->InitData();
    std::vector<ServerGroupA> groups{Group("a", "香港 01"), Group("b", "日本 02")};
    vpn->DataManagerForTesting()->SetServerList(groups);
    vpn->DataManagerForTesting()->SetSelectedGroupId("a");
    User user;
    user.SetUserName("1234567");
    user.SetPlanName("VIP月卡");
    user.SetLimitExpiration("0");
    user.SetAvailable(int64_t{3} << 30);
    user.SetValid(true);
    vpn->DataManagerForTesting()->SetUser(user);
    vpn->ProxyManagerForTesting()->state = state;
    {
        CDlgMain main(vpn->CatalogueStore(), vpn->CatalogueTasks());
        CDlgMain greyed(vpn->CatalogueStore(), vpn->CatalogueTasks());
        main.Create(nullptr);
        greyed.Create(nullptr);
        SavedWindowPos = {30, 30};
        main.ShowDialog();
        main.SetTipsText(argc > 3 ? argv[3] : "網絡錯誤");
        SavedWindowPos = {420, 30};
        greyed.ShowDialog();
        auto pumpFor = [](DWORD ms) {
            const DWORD end = GetTickCount() + ms;
            MSG msg;
            while (GetTickCount() < end) {
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) kit::PumpMessage(msg);
                Sleep(20);
            }
        };
        pumpFor(1000);  // painted before grey mode takes its picture
        greyed.ShowTimeupPanel(true);
        pumpFor(static_cast<DWORD>(seconds) * 1000);
    }
    vpn->ProxyManagerForTesting()->state = Idle;
    VPN::DestroyInstance();
    return 0;
}
