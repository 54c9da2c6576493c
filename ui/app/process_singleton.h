#pragma once
#include <windows.h>

// The single-instance guard: a named mutex made from a fixed prefix and the running
// program's file name, held while the object lives.
class ProcessSingleton {
public:
    ProcessSingleton() = default;
    ~ProcessSingleton();
    ProcessSingleton(const ProcessSingleton&) = delete;
    ProcessSingleton& operator=(const ProcessSingleton&) = delete;

    // True when this process now owns a new mutex of that name; false when it existed
    // already (another copy runs) or cannot be made.
    bool Create(const char* prefix);
    void Close();

    HANDLE mutex = nullptr;
    DWORD lastError = 0;
};
