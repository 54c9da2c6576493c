#pragma once
#include <vector>
#include "ui/kit/gdi.h"
#include "ui/kv_dialog_ex.h"

// A window with a grey mode: it shows a darkened picture of itself, hides the children
// registered for it and disables its title buttons, so that a panel shown on top reads
// as a modal layer.
class CGrayViewDlgBase : public CKvDialogEx {
public:
    explicit CGrayViewDlgBase(UINT templateId) : CKvDialogEx(templateId) {}

    void AddGreyChild(HWND child) { greyChildren.push_back(child); }
    // dc: the window's own device context, got and released by the caller.
    void SetGreyMode(HDC dc, bool on);
    void ShowGreyChildren(bool show);
    void CreateGreyOverlay();

    static constexpr UINT kGreyOverlayId = 1102;

    std::vector<HWND> greyChildren;  // not owned
    HWND greyOverlay = nullptr;

protected:
    BOOL OnInitDialog() override;

private:
    kit::Bitmap overlayPicture;
};
