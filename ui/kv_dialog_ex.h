#pragma once
#include <memory>
#include "foundation/message_sender.h"
#include "ui/kit/dialog.h"
#include "ui/shadow.h"
#include "ui/static_kv.h"

// The base of every top-level window the user works with: a borderless white popup with a
// grey rounded outline, its own title buttons, dragging by any free point, the one shared
// window position (each window shows there, moved into its monitor's work area as little
// as needed where it does not fit), and a hook that sees every message from WM_USER up once, before the
// message map: from the window procedure, so that messages the system's own loops
// dispatch (while the user moves or sizes a window) are not lost.
// A window with a drop shadow makes it with CreateShadow; from then on the shadow is shown
// and hidden with the window, follows its moves and its height, and is put back right
// behind it whenever the window is activated.
class CKvDialogEx : public kit::Dialog, public MessageSender {
public:
    explicit CKvDialogEx(UINT templateId);
    ~CKvDialogEx() override;

    virtual void ShowDialog();
    virtual void HideDialog();
    virtual void Relayout();
    virtual int GetSavedLeft();
    virtual int GetSavedTop();
    virtual bool TracksPosition();
    virtual void CreateMinimizeButton();
    virtual void CreateCloseButton();
    virtual void CreateBackButton();
    virtual void CreateCustomControls() {}
    virtual void EnableTitleButtons(bool enable);
    virtual void MinimizeWindow();
    virtual void OnCloseButton();
    virtual void OnBackButton();
    virtual void OnShowOwner();
    // Client coordinates; true: the press drags the window.
    virtual bool OnLButtonDownAt(UINT flags, int x, int y);
    virtual bool OnLButtonUpAt(UINT flags, int x, int y);
    virtual void OnUserMessage(MSG* msg) { (void)msg; }
    virtual void OnReservedMessage(MSG* msg) { (void)msg; }
    virtual void OnDestroyHook() {}
    virtual void InitControls() {}
    virtual void RefreshData() {}

    // A picture control that takes no clicks (a press on it reaches the dialog); the
    // caller places it, gives it its picture and owns it.
    std::unique_ptr<CStaticKv> CreateImageButton(UINT id);
    static int GetDesktopDpi();
    void ApplyRoundRegion();
    // The saved place, moved into the work area of its monitor as little as needed: every
    // showing, and every change of size while shown, puts the window there (Relayout).
    POINT ShownPlace();
    // Into the topmost band and out again where it shows, hidden and without
    // redrawing: the window comes in front of the other windows before it is shown.
    void BringToFront();
    // The shown window raised over its shadow and the other windows on the screen itself.
    // Wine's X11 driver restacks a window only when it becomes the topmost one, so a
    // window shown below a topmost one (a tip) would stay under a shadow shown before it:
    // it passes through the topmost band once more, without activation.
    void RaiseOnScreen();
    // The window's drop shadow, drawn from the picture `pngId`; made hidden.
    void CreateShadow(UINT pngId);
    // shadowVisible := show; the shadow, if any, right behind the window where it stands.
    void PlaceShadow(bool show);

    std::unique_ptr<CStaticKv> closeButton;
    std::unique_ptr<CStaticKv> minimizeButton;
    std::unique_ptr<CStaticKv> backButton;
    bool hasBackButton = true;
    int width = 322;
    int height = 0;
    BOOL dragFullWindows = FALSE;
    std::unique_ptr<CShadow> shadow;  // none for the windows without a shadow
    bool shadowVisible = false;
    // ShowDialog passes the hidden window through the topmost band first (BringToFront).
    bool bringsToFrontOnShow = false;

    static constexpr UINT kMinimizeButtonId = 1009;
    static constexpr UINT kCloseButtonId = 1022;
    static constexpr UINT kBackButtonId = 1022;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { OnCloseButton(); }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void BeforeMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The window placement written back with `showCommand` (SW_SHOWNORMAL, SW_HIDE).
    void ApplyShowCommand(UINT showCommand);

private:
    std::unique_ptr<CStaticKv> MakeTitleButton(UINT id, int x, int y, HBITMAP normal, HBITMAP hover,
                                               UINT clickMessage);
    void OnPaint();
    void OnNcLButtonDown(WPARAM hitTest, LPARAM point);
};
