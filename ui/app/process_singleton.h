#pragma once
#include <windows.h>

#include <string>

#include "foundation/unique_handle.h"

// The name of an object of this program's copies: a fixed prefix and the running
// program's file name, with '.', ':' and '\' made '_'. Copies saved under other file
// names have other names, and so run side by side.
std::string InstanceObjectName(const char* prefix);

// The single-instance guard: a named mutex that exists while a copy's windows may be on
// screen, held while the object lives or until Close.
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

// A second named mutex that each copy owns from its start to its very end, past its
// windows and its guard. A copy whose windows are gone may still be sending its last
// reports; a copy started meanwhile waits for it to end, so the two never share the
// system proxy, the agent or the cache.
class ProcessLifetime {
public:
    ProcessLifetime() = default;
    // Lets go on the thread that took it (the main thread, at the program's end).
    ~ProcessLifetime();
    ProcessLifetime(const ProcessLifetime&) = delete;
    ProcessLifetime& operator=(const ProcessLifetime&) = delete;

    // Waits up to `milliseconds` for an earlier copy to end, then holds the mutex until
    // this object goes. False when the earlier copy is still there after the wait; true,
    // holding nothing, when the mutex cannot be made (there is nothing to wait for).
    bool Hold(const char* prefix, DWORD milliseconds);

private:
    UniqueKernelHandle mutex;
    bool owned = false;
};
