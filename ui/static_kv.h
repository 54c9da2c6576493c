#pragma once
#include "ui/kit/control.h"

// The image button: a picture control with a hand cursor, an optional hover picture,
// and a window message posted to its parent on a press.
class CStaticKv : public kit::Control {
public:
    CStaticKv();

    void SetNormalImage(HBITMAP image) { normalImage = image; }
    void SetHoverImage(HBITMAP image) { hoverImage = image; }
    void SetHoverEnabled(bool enabled) { hoverEnabled = enabled; }
    void SetClickMessage(UINT message) { clickMessage = message; }
    // Shows a picture now (STM_SETIMAGE); the control never deletes it.
    void SetImage(HBITMAP image);

    bool handCursor = true;
    HBITMAP normalImage = nullptr;  // not owned
    HBITMAP hoverImage = nullptr;   // not owned
    bool hoverEnabled = false;
    // Posted only when above WM_USER.
    UINT clickMessage = 0;

    static HCURSOR HandCursor;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
