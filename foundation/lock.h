#pragma once
#include <windows.h>

// A critical section that spins before it sleeps: for locks held only for a few
// instructions, such as a queue insertion. Usable with std::lock_guard.
class Lock {
public:
    explicit Lock(DWORD spinCount = 2000) { InitializeCriticalSectionAndSpinCount(&section_, spinCount); }
    ~Lock() { DeleteCriticalSection(&section_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() { EnterCriticalSection(&section_); }
    void unlock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};
