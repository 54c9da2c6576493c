#include "ui/app/end_deadline.h"

#include <utility>

EndDeadline::EndDeadline(std::function<void()> expireWith) : expire(std::move(expireWith)) {}

EndDeadline::~EndDeadline() {
    {
        std::lock_guard<std::mutex> guard(lock);
        quitting = true;
    }
    SetEvent(changed.Get());
    if (watch) WaitForSingleObject(watch.Get(), INFINITE);
}

void EndDeadline::EndProcessNow() { TerminateProcess(GetCurrentProcess(), 0); }

void EndDeadline::Arm(DWORD milliseconds) {
    {
        std::lock_guard<std::mutex> guard(lock);
        const DWORD at = GetTickCount() + milliseconds;
        // Tick counts wrap: compared by their difference.
        if (armed && static_cast<LONG>(at - endsAt) >= 0) return;
        armed = true;
        endsAt = at;
        if (!watch) watch.Reset(CreateThread(nullptr, 0, &EndDeadline::WatchMain, this, 0, nullptr));
    }
    SetEvent(changed.Get());
}

DWORD WINAPI EndDeadline::WatchMain(LPVOID self) {
    static_cast<EndDeadline*>(self)->Watch();
    return 0;
}

void EndDeadline::Watch() {
    for (;;) {
        DWORD wait = INFINITE;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (quitting) return;
            if (armed) {
                const LONG left = static_cast<LONG>(endsAt - GetTickCount());
                if (left <= 0) break;
                wait = static_cast<DWORD>(left);
            }
        }
        WaitForSingleObject(changed.Get(), wait);
    }
    expire();
}
