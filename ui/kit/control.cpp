/*
 * Puts a C++ object in front of a system control's window procedure. Create and SubclassDlgItem
 * obtain a window and pass it to Attach, which binds the object and installs SubclassProc. That
 * procedure finds the object by handle and calls the virtual WindowProc, whose Default forwards to
 * the replaced procedure.
 */
#include "ui/kit/control.h"

namespace kit {

Control::~Control() {
    // A control taken over from a template belongs to its dialog, so only a window made by Create
    // is destroyed.
    if (hwnd && created && IsWindow(hwnd)) ::DestroyWindow(hwnd);
}

bool Control::Create(const wchar_t* windowClass, const wchar_t* text, DWORD style, const RECT& rect,
                     HWND parent, UINT id, DWORD exStyle) {
    HWND window = CreateWindowExW(exStyle, windowClass, text, style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window || !Attach(window)) return false;
    created = true;
    return true;
}

bool Control::SubclassDlgItem(UINT id, HWND parent) {
    HWND window = ::GetDlgItem(parent, static_cast<int>(id));
    return window && Attach(window);
}

bool Control::Attach(HWND window) {
    if (hwnd || !window) return false;
    // Bound before the swap, so that SubclassProc finds the object from its first message on.
    Bind(window);
    previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Control::SubclassProc)));
    return true;
}

LRESULT Control::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return Default(message, wParam, lParam);
}

LRESULT Control::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Control::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = dynamic_cast<Control*>(Window::FromHandle(window));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Kept in a local because the object forgets it below, while the control's own class must
        // still receive this last message to clean up.
        WNDPROC original = self->previous;
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        self->Unbind();
        self->previous = nullptr;
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
    return self->WindowProc(message, wParam, lParam);
}

}  // namespace kit
