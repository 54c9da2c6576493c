#pragma once
// What the tests of windows over the real facade share: the facade over the prefix's
// working folder with a stand-in login window, and small readers of what a window shows.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "connection/vpn.h"
#include "foundation/reg_cache.h"
#include "model/server_group.h"
#include "tests/client/message_window.h"
#include "tests/support/url_config_reset.h"
#include "tests/ui/sample_groups.h"
#include "tests/ui/ui_test_support.h"
#include "ui/kv_shared_objects.h"

template <typename Condition>
bool PumpUntil(Condition done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        PumpPending();
    }
    return true;
}

inline std::wstring Text(HWND control) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    return text;
}

// The text colour the window gives a control when asked to colour it.
inline COLORREF ColourOf(HWND dialog, HWND control) {
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(1, 2, 3));
    SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    COLORREF colour = GetTextColor(dc);
    DeleteDC(dc);
    return colour;
}

inline HBITMAP ImageOf(HWND control) {
    return reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

inline RECT ChildRect(HWND parent, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The child stands at `at` in its parent's client area.
inline void ExpectPlace(HWND parent, HWND child, const RECT& at) {
    const RECT got = ChildRect(parent, child);
    EXPECT_EQ(got.left, at.left);
    EXPECT_EQ(got.top, at.top);
    EXPECT_EQ(got.right, at.right);
    EXPECT_EQ(got.bottom, at.bottom);
}

inline int WindowHeight(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r.bottom - r.top;
}

constexpr COLORREF kGreen = RGB(0x19, 0xB4, 0x1A);
constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kAmber = RGB(0xDB, 0xA0, 0x00);

inline void ForgetAccount() {
    RegCache registry;
    registry.DeleteValue("username");
    registry.DeleteValue("password");
}

// The facade over a fresh working folder; its results go to a stand-in login window.
class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedWindowPos = {40, 40};
        ForgetAccount();
        ResetUrlConfig();
        vpn = VPN::GetInstance();
        vpn->InitData();
        vpn->SetTarget(loginWindow.handle());
        vpn->PropagateTarget();
    }
    void TearDown() override {
        PumpPending();
        VPN::DestroyInstance();
        ForgetAccount();
        ResetUrlConfig();
    }

    MessageWindow loginWindow;
    VPN* vpn = nullptr;
};
