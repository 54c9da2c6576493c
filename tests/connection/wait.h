#pragma once
#include <windows.h>

#include <functional>

// Polls `condition` every 20 ms until it holds (true) or `timeoutMs` has passed.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 15000) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}
