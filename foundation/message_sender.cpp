/*
 * Posts messages to a bound window and spreads that window through a tree of senders.
 */
#include "foundation/message_sender.h"

void MessageSender::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    if (target != nullptr) {
        PostMessageW(target, message, wParam, lParam);
    }
}

// Recurses without a visited check, so the children must not form a cycle.
void MessageSender::PropagateTarget() {
    for (MessageSender* child : children) {
        child->target = target;
        child->PropagateTarget();
    }
}

void MessageSender::SetTarget(HWND window) {
    target = window;
    PropagateTarget();
}
