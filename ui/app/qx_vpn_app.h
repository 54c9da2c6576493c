#pragma once
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "ui/app/end_deadline.h"
#include "ui/app/process_singleton.h"

// The application: guards against a second copy, prepares the libraries and runs the
// login window, whose loop is the program's only message loop; on the way out, and on
// a crash, a system proxy of ours is switched off and the user's own put back. Its end
// is bounded (EndDeadline), and a copy started during it waits for it.
class CQxVPNApp {
public:
    // A fixed GUID-form text; with the program's file name it names the guard.
    static constexpr char InstanceMutexPrefix[] = "7C1E4A90-3B2D-4F6E-9A85-D2C4B17E0F63";
    // How long a new copy waits for an earlier one still ending (its windows gone, its
    // last reports on their way). That one's end is bounded well below this; one still
    // there afterwards does not end, and the new copy ends instead, as a second copy
    // does, rather than run beside it.
    static constexpr DWORD kEarlierCopyWaitMs = 30000;

    CQxVPNApp();

    // Runs the whole program; always FALSE. `secondCopy` tells that another copy runs.
    BOOL InitInstance();
    int ExitInstance();
    static LONG WINAPI UnhandledExceptionFilter(EXCEPTION_POINTERS* exception);

    bool secondCopy = false;

private:
    // Held until the application object goes, the very end of the process.
    ProcessLifetime lifetime;
    // The login window let go of the single-instance guard: from then on a new copy may
    // start, and nothing it may set is touched again.
    bool handedOver = false;
    // Armed by the login window when the end begins. Declared after `lifetime`: it goes
    // first, so a watch never outlives what it bounds.
    EndDeadline endDeadline;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
};
