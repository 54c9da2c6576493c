// Shows the kit's pieces together for a look by eye (a screenshot of the test display):
//   DISPLAY=:57 scripts/wine-run --prefix <build>/wineprefix kit_look.exe [seconds]
// Built, not run by CTest.
#include <windows.h>
#include <cstdlib>
#include "resources/ui_resource_ids.h"
#include "ui/child_dlg_rgn_base.h"
#include "ui/edit_kv.h"
#include "ui/gray_view_dlg_base.h"
#include "ui/kit/gdiplus_session.h"
#include "ui/kv_shared_objects.h"
#include "ui/shadow.h"

namespace {

// A window with sample labels and an edit, used twice: once in its normal look and once greyed.
class LookWindow : public CGrayViewDlgBase {
public:
    LookWindow() : CGrayViewDlgBase(0) { height = 410; }
    // The children need the window's handle as parent, so they are made here and not in the
    // constructor.
    void InitControls() override {
        Label(L"\u5E33\u865F\u767B\u9304", 60, 50, 200, 30, FontYaHei180);  // 帳號登錄
        Label(L"\u9078\u64C7\u7DDA\u8DEF Vexa 1.15", 60, 90, 220, 20, FontYaHei110);
        RECT at{60, 130, 260, 156};
        edit.Create(L"EDIT", L"1234567", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER, at, GetSafeHwnd(), 3100);
        SendMessageW(edit.GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei120.Get()), FALSE);
    }
    void Label(const wchar_t* text, int x, int y, int w, int h, HFONT font) {
        HWND label = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE, x, y, w, h, GetSafeHwnd(),
                                     nullptr, nullptr, nullptr);
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    CEditKv edit;
};

class LookPanel : public CChildDlgRgnBase {
public:
    using CChildDlgRgnBase::CChildDlgRgnBase;
};

}  // namespace

int main(int argc, char** argv) {
    // Ten seconds by default. An argument that is not a number gives 0, and the program ends
    // without entering the loop.
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    // SetThreadDesktop fails once the thread owns a window, so the desktop is chosen before any is
    // created. If it cannot be made, the program goes on with the current desktop.
    HDESK desktop = CreateDesktopW(L"VexaWindowTests", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop) SetThreadDesktop(desktop);
    // Declared before the windows and the shadow, and so destroyed after them.
    kit::GdiplusSession gdiplus;
    LookWindow window;
    window.Create(nullptr);
    LookPanel panel(0, window.GetSafeHwnd());
    panel.SetPlacement(11, 200, 300, 120);
    panel.SetPanelColor(RGB(0x77, 0x82, 0x99));
    panel.SetVisibleAtStart(true);
    panel.Create();
    CShadow shadow;
    shadow.pngId = IDR_PNG_SHADOW_LOGIN;
    shadow.Create();
    // ShowDialog opens the window at this shared position, so it is set first; the shadow below
    // gets the same 60, 60.
    SavedWindowPos = {60, 60};
    window.ShowDialog();
    shadow.PlaceAround(window.GetSafeHwnd(), 60, 60, true);

    LookWindow grey;
    grey.Create(nullptr);
    SavedWindowPos = {480, 60};
    grey.ShowDialog();
    // Paints the window now, so that grey mode starts from drawn contents.
    UpdateWindow(grey.GetSafeHwnd());
    HDC dc = GetDC(grey.GetSafeHwnd());
    grey.SetGreyMode(dc, true);
    ReleaseDC(grey.GetSafeHwnd(), dc);

    DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    MSG msg;
    while (GetTickCount() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) kit::PumpMessage(msg);
        // Keeps the wait from using a whole processor while the windows still respond.
        Sleep(20);
    }
    return 0;
}
