#pragma once
#include <array>
#include "ui/child_dlg_rgn_base.h"
#include "ui/kit/gdi.h"

// The main window's browser panel: the icons and names of the browsers the proxy serves,
// for information only; a press anywhere on it drags the window.
class CRgnDlgMainBrowser : public CChildDlgRgnBase {
public:
    static constexpr int kBrowsers = 5;

    explicit CRgnDlgMainBrowser(HWND parent);

    void InitControls() override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;

private:
    std::array<kit::Bitmap, kBrowsers> icons;
};
