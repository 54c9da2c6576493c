#pragma once
#include <windows.h>

#include <functional>
#include <mutex>

#include "foundation/unique_handle.h"

// Bounds the program's end: once armed, the process ends when the time runs out, whatever
// its threads are doing then (a worker that does not return, a transfer that cannot be
// cut). What matters at the end (ours off and the user's proxy back, the agent ended, the
// single-instance guard let go) is done before the wait it bounds; what is left is the
// last reports' time and the freeing of what the process holds.
class EndDeadline {
public:
    // `expire` runs on the watch's own thread when the time runs out; by default the
    // process ends at once.
    explicit EndDeadline(std::function<void()> expire = &EndProcessNow);
    // The watch ends without acting.
    ~EndDeadline();
    EndDeadline(const EndDeadline&) = delete;
    EndDeadline& operator=(const EndDeadline&) = delete;

    // The end comes `milliseconds` from now at the latest: a later call only brings it
    // nearer, never pushes it back. From any thread.
    void Arm(DWORD milliseconds);

    static void EndProcessNow();

private:
    static DWORD WINAPI WatchMain(LPVOID self);
    void Watch();

    const std::function<void()> expire;
    std::mutex lock;  // guards the three below, shared with the watch
    bool armed = false;
    bool quitting = false;
    DWORD endsAt = 0;  // GetTickCount's reading
    UniqueKernelHandle changed{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    UniqueKernelHandle watch;  // made at the first Arm
};
