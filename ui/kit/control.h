#pragma once
#include "ui/kit/window.h"

namespace kit {

// A control of a system class whose window procedure is ours first (subclassed).
class Control : public Window {
public:
    ~Control() override;

    bool Create(const wchar_t* windowClass, const wchar_t* text, DWORD style, const RECT& rect,
                HWND parent, UINT id, DWORD exStyle = 0);
    // Takes over a control of a dialog template.
    bool SubclassDlgItem(UINT id, HWND parent);
    bool Attach(HWND window);

protected:
    // Overrides handle what they need and end with Default for the rest.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC previous = nullptr;
    bool created = false;
};

}  // namespace kit
