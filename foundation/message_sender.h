#pragma once
#include <windows.h>
#include <vector>

// Reports to the user interface by posting numbered messages to one bound window.
// Nothing is posted while no window is bound.
class MessageSender {
public:
    MessageSender() = default;
    virtual ~MessageSender() = default;
    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;

    virtual void Post(UINT message, WPARAM wParam, LPARAM lParam);
    // Hands the bound window on to the children, depth first.
    virtual void PropagateTarget();
    virtual void OnTargetChanged() {}

    void SetTarget(HWND window);
    HWND GetTarget() const { return target; }

    HWND target = nullptr;
    // Not owned.
    std::vector<MessageSender*> children;
};
