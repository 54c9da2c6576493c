#include "ui/kit/window.h"

namespace kit {

namespace {
const wchar_t kWindowProperty[] = L"VexaKitWindow";
}

// Only the link is cut here; destroying the window is left to derived classes.
Window::~Window() { Unbind(); }

Window* Window::FromHandle(HWND window) {
    if (!window) return nullptr;
    return static_cast<Window*>(GetPropW(window, kWindowProperty));
}

void Window::Bind(HWND window) {
    hwnd = window;
    SetPropW(window, kWindowProperty, this);
}

void Window::Unbind() {
    // The property is removed only while it still names this object, so another object's binding
    // survives.
    if (hwnd && IsWindow(hwnd) && GetPropW(hwnd, kWindowProperty) == this)
        RemovePropW(hwnd, kWindowProperty);
    hwnd = nullptr;
}

BOOL PreTranslateTree(MSG* msg) {
    for (HWND w = msg->hwnd; w; ) {
        if (Window* object = Window::FromHandle(w)) {
            if (object->PreTranslateMessage(msg)) return TRUE;
        }
        // Children walk up to their top-level window; an owned popup stops there.
        if (!(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) break;
        w = GetParent(w);
    }
    return FALSE;
}

void PumpMessage(MSG& msg) {
    if (PreTranslateTree(&msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

namespace {
BOOL CALLBACK HideOne(HWND window, LPARAM) {
    ShowWindow(window, SW_HIDE);
    return TRUE;
}
}  // namespace

void HideThreadWindows() { EnumThreadWindows(GetCurrentThreadId(), &HideOne, 0); }

}  // namespace kit
