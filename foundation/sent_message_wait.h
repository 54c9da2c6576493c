#pragma once
#include <windows.h>

// Waits up to `milliseconds` for `handle`, meanwhile answering the messages other threads
// send to this thread's windows (SendMessage and its kin: the end of the Windows session
// among them), so a window thread that waits never holds up their senders. Posted
// messages stay queued for the thread's own loop. WAIT_OBJECT_0, WAIT_TIMEOUT or
// WAIT_FAILED.
DWORD WaitAnsweringSentMessages(HANDLE handle, DWORD milliseconds);
