/*
 * Lays a grey picture over a dialog. The overlay is a static control made hidden at
 * initialisation; switching the mode on fills it from the caller's device context, raises it and
 * shows it. Switching it off hides it again and brings back the title buttons and registered
 * children.
 */
#include "ui/gray_view_dlg_base.h"
#include "ui/dc_pic_dealer.h"

BOOL CGrayViewDlgBase::OnInitDialog() {
    CKvDialogEx::OnInitDialog();
    CreateGreyOverlay();
    return TRUE;
}

void CGrayViewDlgBase::CreateGreyOverlay() {
    // Clipped by the siblings above it: a panel shown over the overlay stays visible.
    greyOverlay = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_CLIPSIBLINGS | SS_BITMAP, 0, 0, 20, 20, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kGreyOverlayId)),
                                  GetModuleHandleW(nullptr), nullptr);
}

void CGrayViewDlgBase::SetGreyMode(HDC dc, bool on) {
    if (greyOverlay) {
        if (on) {
            // Taken before the overlay shows and the registered children are hidden, so that the
            // picture can still include them.
            kit::Bitmap picture(DcPicDealer::DimBitmapFromDc(dc, width - 1, height - 1));
            SendMessageW(greyOverlay, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.Get()));
            // The control was given the new handle first, so deleting the old bitmap here does not
            // take away the one it draws.
            overlayPicture = std::move(picture);  // the previous picture goes here
            SetWindowPos(greyOverlay, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            ShowWindow(greyOverlay, SW_SHOW);
        } else {
            ShowWindow(greyOverlay, SW_HIDE);
        }
    }
    EnableTitleButtons(!on);
    ShowGreyChildren(!on);
}

void CGrayViewDlgBase::ShowGreyChildren(bool show) {
    for (HWND child : greyChildren)
        if (IsWindow(child)) ShowWindow(child, show ? SW_SHOW : SW_HIDE);
}
