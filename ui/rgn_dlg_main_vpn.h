#pragma once
#include <cstdint>
#include <string>
#include "connection/proxy_state.h"
#include "ui/child_dlg_rgn_base.h"
#include "ui/kit/gdi.h"
#include "ui/static_kv.h"

// The main window's connection panel: the connection state, the chosen server group (its
// row opens the server list) and the routing mode, rule-based ("PAC") or global.
class CRgnDlgMainVPN : public CChildDlgRgnBase {
public:
    // No state shown yet: the first UpdateStateText writes the text.
    static constexpr ProxyState kStateUnset = static_cast<ProxyState>(-1);

    explicit CRgnDlgMainVPN(HWND parent);

    void InitControls() override;
    // State text, server name and mode marks, in this order.
    void RefreshData() override;
    void OnCtlColorHook(HDC dc, HWND control, UINT kind) override;
    // Also enables the four mode controls while shown, disables them while hidden.
    void ShowPanel(bool show) override;
    virtual void UpdateServerName();
    virtual void UpdateModeImages();
    virtual void UpdateStateText();
    // A click on a mode mark or its name: the mode goes to the connection control.
    void OnModeClicked(uint8_t mode);

    // The connection state shown (a state the panel does not know shows as Connected);
    // read by the main window for its connect button.
    ProxyState panelState = kStateUnset;
    kit::Bitmap selectedModeImage;
    kit::Bitmap unselectedModeImage;
    // Row of the last press; -1 once a click was taken.
    int32_t clickZone = 0;
    CStaticKv pacImage;
    CStaticKv globalImage;
    CStaticKv pacText;
    CStaticKv globalText;
    HWND stateText = nullptr;
    std::wstring shownStateText;
    HWND serverName = nullptr;

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    kit::Bitmap arrowImage;
};
