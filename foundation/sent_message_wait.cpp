#include "foundation/sent_message_wait.h"

DWORD WaitAnsweringSentMessages(HANDLE handle, DWORD milliseconds) {
    const DWORD started = GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const DWORD spent = GetTickCount() - started;
            left = spent >= milliseconds ? 0 : milliseconds - spent;
        }
        const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1) return woken;
        MSG msg;
        // Delivers what was sent; takes nothing posted off the queue.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
