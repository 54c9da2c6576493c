#pragma once
#include <windows.h>

namespace kit {

// A window of ours: the object behind a handle, found again through a window property,
// with the pre-translation step the message loop runs before dispatching.
class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND GetSafeHwnd() const { return hwnd; }
    // Called by the loop for every queued message of this window or of one of its
    // children; TRUE consumes the message.
    virtual BOOL PreTranslateMessage(MSG* /*msg*/) { return FALSE; }

    static Window* FromHandle(HWND window);

protected:
    void Bind(HWND window);
    void Unbind();

    HWND hwnd = nullptr;
};

// Offers the message to the objects of its target and of the target's parents, innermost
// first; TRUE when one of them consumed it.
BOOL PreTranslateTree(MSG* msg);
// Pre-translates, then translates and dispatches one message.
void PumpMessage(MSG& msg);
// Hides every top-level window of the calling thread (shadows and dialogs alike).
void HideThreadWindows();

}  // namespace kit
