#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The client's windows as a person sees them: a window is told by the control ids it
// holds ("1010,1002,1003" is the login window), a control by its id and, where a window
// holds the id twice, by the place the layout gives it (client coordinates of the
// top-level window).

// Makes the named desktop (or opens it, when it exists) and puts this thread on it. The
// desktop lives while a handle to it or a thread on it does: this process keeps one.
bool MakeDesktop(const std::wstring& name);

// Puts this thread on the named desktop (the program's windows live there), waiting up to
// `waitMs` for it to be made. Call before any other window function; an empty name keeps
// the thread's own desktop.
bool UseDesktop(const std::wstring& name, DWORD waitMs = 0);

// Control ids from "1010,1002,1003"; empty when the text is not such a list.
std::vector<int> ParseIdList(const std::wstring& text);

// The visible top-level window holding every one of `ids` as a direct child, or null.
HWND FindShownWindow(const std::vector<int>& ids);

struct ControlInfo {
    HWND handle = nullptr;
    int id = 0;
    RECT place{};  // in the top-level window's client coordinates
    bool visible = false;
    std::wstring className;
    std::wstring text;
};

// Every control inside `top`, children of panels included, in z-order.
std::vector<ControlInfo> ListControls(HWND top);

// The visible control of that id inside `top` whose place holds (x, y), else the one
// nearest to it; a hidden one only when no visible one has the id. False when none has it.
bool FindControl(HWND top, int id, POINT around, ControlInfo& found);

// The top-level windows of the desktop, front to back, one line each: the handle, shown
// or hidden, the screen rectangle, the extended style and the ids of the direct children.
std::vector<std::wstring> DescribeWindows();

// The text of a window of any process.
std::wstring TextOf(HWND window);
