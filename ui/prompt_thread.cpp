#include "ui/prompt_thread.h"

#include "foundation/sent_message_wait.h"

namespace {
// The prompt thread's own object, for its window hook.
thread_local PromptThread* current = nullptr;
}  // namespace

void PromptThread::Start(std::function<void()> next) {
    Stop();
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = false;
        windows.clear();
    }
    work = std::move(next);
    desktop = GetThreadDesktop(GetCurrentThreadId());
    thread.Reset(CreateThread(nullptr, 0, &PromptThread::ThreadMain, this, 0, nullptr));
}

void PromptThread::Stop() {
    if (!thread.Valid()) return;
    std::vector<HWND> shown;
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        shown = windows;
    }
    for (HWND window : shown)
        if (IsWindow(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    WaitAnsweringSentMessages(thread.Get(), INFINITE);
    thread.Reset();
}

DWORD WINAPI PromptThread::ThreadMain(LPVOID self) {
    auto* owner = static_cast<PromptThread*>(self);
    current = owner;
    // A new thread starts on the process's first desktop; its owner's window may stand on
    // another, and the question belongs beside that window.
    if (owner->desktop) SetThreadDesktop(owner->desktop);
    HHOOK hook = SetWindowsHookExW(WH_CBT, &PromptThread::WatchWindows, nullptr, GetCurrentThreadId());
    owner->work();
    if (hook) UnhookWindowsHookEx(hook);
    current = nullptr;
    return 0;
}

LRESULT CALLBACK PromptThread::WatchWindows(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && current != nullptr) {
        const auto* created = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        if ((created->lpcs->style & WS_CHILD) == 0) current->OnWindowMade(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void PromptThread::OnWindowMade(HWND window) {
    bool closeNow = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        windows.push_back(window);
        closeNow = stopping;
    }
    // Taken by the window's own loop once it runs: the window never waits for the user.
    if (closeNow) PostMessageW(window, WM_CLOSE, 0, 0);
}
