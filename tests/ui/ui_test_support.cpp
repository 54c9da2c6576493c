/*
 * Test support for real windows: one global environment puts the test thread on its own desktop
 * and starts GDI+ before any test runs. Tests then drive controls with messages, pump the queue,
 * and judge drawing by pixels copied from the screen. WaitForInk ties these together by pumping,
 * capturing and counting until enough columns are dark.
 */
#include "tests/ui/ui_test_support.h"
#include <gtest/gtest.h>
#include "model/configure.h"
#include "model/url_config.h"
#include "model/vpn_config.h"
#include "ui/kit/gdi.h"
#include "ui/kit/gdiplus_session.h"
#include "ui/kit/window.h"

std::vector<MSG> PumpPending() {
    std::vector<MSG> quits;
    MSG msg;
    for (int idle = 0; idle < 3; ++idle) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Any message restarts the count, so the queue must stay empty across three 5 ms
            // sleeps in a row before this returns.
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
    // Sent, not posted: the dialog's handler has finished when this returns.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                 reinterpret_cast<LPARAM>(control ? control : GetDlgItem(dialog, id)));
}

// IsWindowVisible would also need every parent visible, so it says no for a control on a hidden
// dialog.
bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

void SetPurchaseEnabled(bool enabled) {
    Configure* configure = Configure::GetInstance();
    // A store-check text equal to our own version turns purchases off; "0.9" differs from it and
    // turns them on.
    configure->GetUrlConfig()->SetStoreCheck(enabled ? "0.9" : configure->GetVpnConfig()->GetVersion());
    ASSERT_EQ(IsPurchaseEnabled(), enabled);
}

std::vector<COLORREF> ScreenPixels(const RECT& area) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<COLORREF> pixels;
    if (w <= 0 || h <= 0) return pixels;
    kit::WindowDC screen(nullptr);
    kit::MemoryDC memory(screen);
    void* bits = nullptr;
    kit::Bitmap copy(kit::CreateDibSection32(screen, w, h, &bits));
    if (!memory.Get() || !copy) return pixels;
    kit::SelectGuard select(memory, copy);
    BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY);
    // GDI may batch the blit, so it is flushed before the bits are read directly.
    GdiFlush();
    // The section is bottom-up: its last row is the area's first.
    for (int y = h - 1; y >= 0; --y) {
        // With 32 bits a pixel rows have no padding: for w = 10, h = 4 the first row read starts
        // at byte 120.
        const BYTE* p = static_cast<const BYTE*>(bits) + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, p += 4) pixels.push_back(RGB(p[2], p[1], p[0]));
    }
    return pixels;
}

int InkOnScreen(HWND control) {
    RECT area{};
    GetWindowRect(control, &area);
    const int w = area.right - area.left;
    const std::vector<COLORREF> pixels = ScreenPixels(area);
    std::vector<bool> inked(static_cast<size_t>(w > 0 ? w : 0));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const COLORREF c = pixels[i];
        const bool dark = GetRValue(c) < 0xC0 || GetGValue(c) < 0xC0 || GetBValue(c) < 0xC0;
        // The remainder is the column: at w = 100, pixel 250 is in column 50. An empty area gives
        // no pixels, so w is never zero here.
        if (dark && c != RGB(0, 0, 0)) inked[i % static_cast<size_t>(w)] = true;
    }
    int columns = 0;
    for (bool column : inked) columns += column;
    return columns;
}

int WaitForInk(HWND control, int columns) {
    const DWORD start = GetTickCount();
    int ink = 0;
    do {
        PumpPending();  // the window paints first
        // Counted at least once, even when `columns` is 0.
        ink = InkOnScreen(control);
    } while (ink < columns && GetTickCount() - start < 3000);
    return ink;
}

namespace {

// The windows live on a desktop of their own: the prefix's default desktop belongs to
// Wine's services, started without a display; this one gets the test's DISPLAY.
class PrivateDesktop : public ::testing::Environment {
public:
    void SetUp() override {
        desktop = CreateDesktopW(L"VexaWindowTests", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        ASSERT_NE(desktop, nullptr);
        // Must precede any window on this thread: the call fails once the thread owns one.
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

// Registered during static initialisation, ahead of the test run; googletest owns and deletes the
// object.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new PrivateDesktop);

}  // namespace
