#pragma once
#include <functional>
#include "ui/child_dlg_rgn_base.h"
#include "ui/kit/gdi.h"
#include "ui/static_kv.h"

class IVpnTaskManager;

// The panel over the dimmed service-package window while a payment runs in the browser:
// the user closes it, or reports the payment as done (which refreshes the account and
// the purchase records).
class CRgnDlgServiceBuyTip : public CChildDlgRgnBase {
public:
    static constexpr UINT kTemplateId = 140;
    static constexpr UINT kTitleId = 1055;
    static constexpr UINT kFirstLineId = 1056;
    static constexpr UINT kCancelId = 1053;
    static constexpr UINT kPaidId = 1054;

    // owner: the service-package window; the panel is a popup it owns.
    // Asks for the purchase records through `tasks`, not owned.
    CRgnDlgServiceBuyTip(HWND owner, IVpnTaskManager* tasks);

    void InitControls() override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    void OnPaidClicked();
    void OnCloseClicked();
    // Centred over the owner's window.
    void CenterOverOwner();

    CStaticKv cancelButton;
    CStaticKv paidButton;
    // Signs in again in the background; the facade's refresh unless replaced.
    std::function<void()> refreshAccount;

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Escape closes the tip as its cancel button does (the owner then leaves its grey
    // mode); Enter does nothing.
    void OnOK() override {}
    void OnCancel() override { OnCloseClicked(); }

private:
    HWND owner;
    IVpnTaskManager* const tasks;
    kit::Bitmap cancelImage, paidImage;
};
