#pragma once
#include "foundation/message_sender.h"
#include "ui/kit/dialog.h"

// A rounded child panel inside a window: its own background colour and place; a press on
// its free area drags the whole owning window.
class CChildDlgRgnBase : public kit::Dialog, public MessageSender {
public:
    CChildDlgRgnBase(UINT templateId, HWND parent);

    void SetPlacement(int l, int t, int w, int h) { left = l, top = t, width = w, height = h; }
    void SetPanelColor(COLORREF color) { backgroundColor = color; }
    void SetVisibleAtStart(bool visible) { visibleAtStart = visible; }
    void PlaceAtBottom() { onTop = false; }
    // Creates the window inside the parent given at construction.
    bool Create() { return kit::Dialog::Create(parent); }
    virtual void ShowPanel(bool show);

    virtual void InitControls() {}
    virtual void RefreshData() {}

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    COLORREF backgroundColor = RGB(0xD2, 0xD2, 0xD2);
    bool onTop = true;
    bool visibleAtStart = false;
    bool shown = true;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    HWND parent;
};
