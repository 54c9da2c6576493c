/*
 * Gives the window tests their message pump, simulated clicks and purchase switch, and sets up the
 * desktop and GDI+ they run on. Clicks are sent and handled before the call returns, whether or
 * not the control is visible, while posted follow-ups wait for PumpPending.
 */
#include "tests/ui/ui_test_support.h"
#include <gtest/gtest.h>
#include "model/configure.h"
#include "model/url_config.h"
#include "model/vpn_config.h"
#include "ui/kit/gdiplus_session.h"
#include "ui/kit/window.h"

std::vector<MSG> PumpPending() {
    std::vector<MSG> quits;
    MSG msg;
    for (int idle = 0; idle < 3; ++idle) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Any message restarts the count, so the pump returns after finding the queue empty in
            // three passes running, 5 ms apart. This catches messages that handlers or other
            // threads post slightly later.
            idle = 0;
            if (msg.message == WM_QUIT) {
                quits.push_back(msg);
                continue;
            }
            kit::PumpMessage(msg);
        }
        Sleep(5);
    }
    return quits;
}

bool TakePosted(HWND window, UINT message, MSG* found) {
    return PeekMessageW(found, window, message, message, PM_REMOVE | PM_NOYIELD) != 0;
}

void ClickControl(HWND dialog, int id, HWND control) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                 reinterpret_cast<LPARAM>(control ? control : GetDlgItem(dialog, id)));
}

bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

void SetPurchaseEnabled(bool enabled) {
    Configure* configure = Configure::GetInstance();
    configure->GetUrlConfig()->SetStoreCheck(enabled ? "0.9" : configure->GetVpnConfig()->GetVersion());
    ASSERT_EQ(IsPurchaseEnabled(), enabled);
}

namespace {

// The windows live on a desktop of their own: the prefix's default desktop belongs to
// Wine's services, started without a display; this one gets the test's DISPLAY.
class PrivateDesktop : public ::testing::Environment {
public:
    void SetUp() override {
        desktop = CreateDesktopW(L"VexaWindowTests", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        ASSERT_NE(desktop, nullptr);
        // A thread that already owns windows cannot change desktop, so this comes before GDI+
        // starts and before any test creates a window.
        ASSERT_TRUE(SetThreadDesktop(desktop));
        gdiplus = new kit::GdiplusSession;
        ASSERT_TRUE(gdiplus->Started());
    }
    void TearDown() override {
        delete gdiplus;
        gdiplus = nullptr;
    }

private:
    HDESK desktop = nullptr;
    kit::GdiplusSession* gdiplus = nullptr;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrivateDesktop);

}  // namespace
