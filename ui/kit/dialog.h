#pragma once
#include "ui/kit/gdi.h"
#include "ui/kit/window.h"

namespace kit {

// A dialog on a template of the program's resources (or, when the program carries no
// template of that id, on an empty one of `fallbackStyle`), with a virtual message map.
class Dialog : public Window {
public:
    explicit Dialog(UINT templateId);
    ~Dialog() override;

    // Modeless: the window is made and initialised; it shows when it asks to.
    bool Create(HWND parent);
    // Runs the dialog with its own loop until EndDialog or a quit message (-1).
    INT_PTR DoModal();
    void EndDialog(INT_PTR result);
    void DestroyWindow();

    UINT GetTemplateId() const { return templateId; }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(hwnd, id); }
    void SetBackgroundColor(COLORREF color, bool repaint = true);
    COLORREF GetBackgroundColor() const { return backgroundColor; }
    HBRUSH GetBackgroundBrush() const { return backgroundBrush; }

    // Keyboard navigation: Escape becomes IDCANCEL, Enter IDOK.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Commands other than IDOK and IDCANCEL; true when handled.
    virtual bool OnCommand(WPARAM /*wParam*/, LPARAM /*lParam*/) { return false; }
    // Every message the window procedure receives, queued or sent, before the message map.
    virtual void BeforeMessage(UINT message, WPARAM wParam, LPARAM lParam) { (void)message, (void)wParam, (void)lParam; }
    // The message map: true when handled, with the message's result in `result`.
    // Overrides chain to their base for what they do not handle.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The window is gone (after WM_NCDESTROY).
    virtual void PostNcDestroy() {}
    // After the colours of a control are chosen; kind: CTLCOLOR_EDIT, CTLCOLOR_STATIC, ...
    virtual void OnCtlColorHook(HDC dc, HWND control, UINT kind) { (void)dc, (void)control, (void)kind; }
    // A WM_CTLCOLOR* message: the dialog's own colours (else the default ones), then the hook.
    bool HandleCtlColor(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    DWORD fallbackStyle = WS_POPUP;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UINT templateId;
    bool inModalLoop = false;
    bool endModal = false;
    INT_PTR modalResult = 0;
    COLORREF backgroundColor = CLR_INVALID;
    Brush backgroundBrush;
};

}  // namespace kit
