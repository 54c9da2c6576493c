/*
 * Loads sensapi.dll for one query and releases it again, answering true if the library or its
 * function is missing.
 */
#include "ui/network_alive.h"

#include <windows.h>

bool IsNetworkAlive() {
    HMODULE sens = LoadLibraryW(L"sensapi.dll");
    if (!sens) return true;
    using IsNetworkAliveFn = BOOL(WINAPI*)(LPDWORD);
    auto isAlive = reinterpret_cast<IsNetworkAliveFn>(reinterpret_cast<void*>(GetProcAddress(sens, "IsNetworkAlive")));
    DWORD flags = 0;
    const bool alive = isAlive ? isAlive(&flags) != FALSE : true;
    // Must follow the call, because isAlive points into this library.
    FreeLibrary(sens);
    return alive;
}
