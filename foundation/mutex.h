#pragma once
#include <windows.h>

// A plain critical section (no spin count) that users enter and leave directly, or
// through std::lock_guard.
class mutex {
public:
    mutex() { InitializeCriticalSection(&section); }
    virtual ~mutex() { DeleteCriticalSection(&section); }
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;

    void lock() { EnterCriticalSection(&section); }
    void unlock() { LeaveCriticalSection(&section); }

    CRITICAL_SECTION section;
};
