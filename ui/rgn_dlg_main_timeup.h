#pragma once
#include "ui/child_dlg_rgn_base.h"
#include "ui/kit/gdi.h"
#include "ui/static_kv.h"

// The panel over the greyed main window when the service has run out: with purchasing on
// it offers a VIP package (cancel and buy), otherwise it sends the user to support
// (cancel only).
class CRgnDlgMainTimeup : public CChildDlgRgnBase {
public:
    explicit CRgnDlgMainTimeup(HWND parent);

    // Also run by the main window at each showing: texts and buttons follow the switch.
    void InitControls() override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void OnCloseClicked();
    void OnBuyClicked();

    CStaticKv cancelButton;
    CStaticKv buyButton;

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Escape cancels as the cancel button does; Enter does nothing.
    void OnOK() override {}
    void OnCancel() override { OnCloseClicked(); }

private:
    kit::Bitmap cancelImage;
    kit::Bitmap buyImage;
};
