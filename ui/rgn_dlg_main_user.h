#pragma once
#include <cstdint>
#include <string>
#include "ui/child_dlg_rgn_base.h"
#include "ui/kit/gdi.h"

// The main window's account panel: the plan, its end or the traffic left, and a buy link
// (its lowest row) while purchasing is on.
class CRgnDlgMainUser : public CChildDlgRgnBase {
public:
    explicit CRgnDlgMainUser(HWND parent);

    void InitControls() override;
    void RefreshData() override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    // The buy link and its arrow follow the purchase switch.
    void ApplyPurchaseSwitch();

    // "%dM" of the traffic left: whole megabytes of the full 64-bit count, 0 for none.
    static std::wstring TrafficLeftText(int64_t availableBytes);

    // Row of the last press; -1 once a click was taken.
    int32_t clickZone = 0;
    HWND planName = nullptr;
    HWND planValue = nullptr;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    kit::Bitmap arrowImage;
};
