#pragma once
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "ui/app/process_singleton.h"

// The application: guards against a second copy, prepares the libraries and runs the
// login window, whose loop is the program's only message loop; on the way out, and on
// a crash, a system proxy of ours is switched off and the user's own put back.
class CQxVPNApp {
public:
    // A fixed GUID-form text; with the program's file name it names the guard.
    static constexpr char InstanceMutexPrefix[] = "7C1E4A90-3B2D-4F6E-9A85-D2C4B17E0F63";
    // How long a new copy waits for an earlier one still ending (its windows gone, its
    // last reports on their way); that one is gone within 10 s of its close.
    static constexpr DWORD kEarlierCopyWaitMs = 15000;

    CQxVPNApp();

    // Runs the whole program; always FALSE. `secondCopy` tells that another copy runs.
    BOOL InitInstance();
    int ExitInstance();
    static LONG WINAPI UnhandledExceptionFilter(EXCEPTION_POINTERS* exception);

    bool secondCopy = false;

private:
    // Held until the application object goes, the very end of the process.
    ProcessLifetime lifetime;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
};
