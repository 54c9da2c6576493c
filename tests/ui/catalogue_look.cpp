// Shows the package, purchase-record, payment-tip, notice and tip windows one after the
// other for a look by eye (a screenshot of the test display):
//   DISPLAY=:57 scripts/wine-run --prefix <build>/wineprefix catalogue_look.exe [seconds]
// Built, not run by CTest. Uses the prefix's working folder for its data store.
#include <windows.h>
#include <cstdlib>
#include <ctime>
#include "client/messages.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/url_config.h"
#include "tests/ui/catalogue_test_support.h"
#include "ui/dlg_notice.h"
#include "ui/dlg_service.h"
#include "ui/dlg_tip.h"
#include "ui/kit/gdiplus_session.h"
#include "ui/kv_shared_objects.h"

namespace {

// Waits while still dispatching messages, without which the windows would neither paint nor react.
// Each round drains the queue, then sleeps briefly to keep the processor free. Zero seconds
// returns at once.
void Hold(int seconds) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    MSG msg;
    while (GetTickCount() < until) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) kit::PumpMessage(msg);
        Sleep(10);
    }
}

Service MakeService(const char* id, const char* name, const char* price, const char* days) {
    Service s;
    s.SetSrvId(id);
    s.SetSrvName(name);
    s.SetUnitPrice(price);
    s.SetInitTimeExp(days);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that isn't a number becomes 0, which skips these holds; the fixed ones further
    // down still run.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 6;
    // The switch has to come before this thread creates a window, because SetThreadDesktop fails
    // once it owns one. If no desktop can be created, the windows open on the current one.
    HDESK desktop = CreateDesktopW(L"VexaWindowTests", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop) SetThreadDesktop(desktop);
    // Declared ahead of the windows, as are the store and tasks they point to: locals are
    // destroyed in reverse order, so all of these outlive the windows.
    kit::GdiplusSession gdiplus;
    DataManager store;
    if (!store.Init()) return 1;
    RecordingTasks tasks;
    Configure::GetInstance()->GetUrlConfig()->SetStoreCheck("0.9");
    store.SetServiceList({MakeService("1", "月付套餐", "18", "30"), MakeService("2", "季付套餐", "50", "90"),
                          MakeService("3", "半年套餐", "88", "180"), MakeService("4", "年付套餐", "158", "365")});
    std::vector<BuyRecord> records;
    // Rows alternate between packages 1 and 2, ids that exist in the service list set above. For i
    // = 3 the order number is 20240512083003, the package 2, the price 50 and the payment time
    // ends in 08:30:03.
    for (int i = 0; i < 7; ++i) {
        BuyRecord r;
        r.SetOrderNumber("2024051208300" + std::to_string(i));
        r.SetServiceId(i % 2 ? "2" : "1");
        r.SetPrice(i % 2 ? "50" : "18");
        r.SetPayTime("2024-05-12 08:30:0" + std::to_string(i));
        records.push_back(r);
    }
    store.SetBuyRecords(records);
    SavedWindowPos = {60, 40};

    CDlgServices services(&store, &tasks);
    services.Create(nullptr);
    services.ShowDialog();
    Hold(seconds);
    services.BuyService(1);
    Hold(seconds);
    // Posted, not sent, so it is handled only while the next Hold pumps messages.
    PostMessageW(services.GetSafeHwnd(), WM_PAYMENT_TIP_CLOSED, 0, 0);
    Hold(1);
    services.OnRecordsLink();
    Hold(seconds);
    services.recordsWindow->HideDialog();

    Notice notice;
    notice.SetPopup(1);
    notice.SetContent("系統將於本週六凌晨2點至4點進行維護，期間可能無法連接，請提前做好安排。");
    // One hour ahead in local time, so the notice has not run out while it is on show.
    time_t end = time(nullptr) + 3600;
    tm local{};
    localtime_s(&local, &end);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    notice.SetEndDateTime(text);
    store.SetNotice(notice);
    SavedWindowPos = {60, 300};
    CDlgNotice noticeWindow(&store, &tasks);
    noticeWindow.Create(nullptr);
    // Comes after both SetNotice and Create, so the stored notice and the window exist by then.
    noticeWindow.RefreshNotice();
    CDlgTips tip;
    tip.Create(nullptr);
    tip.SetTipText("非vip每日200M體驗套餐");
    // Uses the same text as the line before, and runs before the tip is shown so that it appears
    // at its final height.
    tip.FitHeightToText("非vip每日200M體驗套餐");
    tip.ShowDialog();
    Hold(2);
    return 0;
}
