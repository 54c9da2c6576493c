#pragma once
#include <windows.h>
#include <functional>
#include <mutex>
#include <vector>
#include "foundation/unique_handle.h"

// A thread that may ask the user something in a window of its own (a message box), so
// that its owner's window stays live meanwhile. The owner ends it at once whatever it
// shows: every top-level window the thread makes is closed, as its cancel button would
// close it, and the thread is waited for. Started and stopped on the owner's thread.
class PromptThread {
public:
    PromptThread() = default;
    ~PromptThread() { Stop(); }
    PromptThread(const PromptThread&) = delete;
    PromptThread& operator=(const PromptThread&) = delete;

    // Runs `work` on a new thread; one still running is stopped first.
    void Start(std::function<void()> work);
    // Closes what the thread shows (and whatever it shows from now on), then waits for
    // it to end. Messages other threads send to the owner's windows meanwhile are
    // handled, so a window of the thread that talks to them cannot hold the wait.
    void Stop();

private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    static LRESULT CALLBACK WatchWindows(int code, WPARAM wParam, LPARAM lParam);
    void OnWindowMade(HWND window);

    // Written before the thread starts, read by it only.
    std::function<void()> work;
    HDESK desktop = nullptr;     // the owner's, where the thread's windows go
    UniqueKernelHandle thread;   // owner's thread only
    std::mutex lock;             // guards the two below, shared with the thread
    bool stopping = false;
    std::vector<HWND> windows;   // top-level windows the thread has made
};
