// Switches our system proxy on as a connected client does (keeping the user's own aside),
// on a server's own local port (not the configured one), then leaves the way it is told:
//   proxy_holder <local port> hold    waits to be killed
//   proxy_holder <local port> exit    through the application's exit handling
//   proxy_holder <local port> crash   through an access violation and the crash filter
//   proxy_holder <local port> bounded hangs past the bound of its end, as a worker that
//                                     does not return holds a program's end
#include <windows.h>

#include <cstdlib>
#include <string>

#include "connection/sys_proxy_setting.h"
#include "ui/app/end_deadline.h"
#include "ui/app/qx_vpn_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const std::string arguments = commandLine;
    const size_t blank = arguments.find(' ');
    if (blank == std::string::npos) return 2;
    const std::string how = arguments.substr(blank + 1);
    {
        SysProxySetting proxy;
        if (!proxy.Enable(arguments.substr(0, blank))) return 3;
    }
    if (how == "hold") {
        Sleep(60000);
    } else if (how == "exit") {
        CQxVPNApp app;
        return app.ExitInstance();
    } else if (how == "bounded") {
        EndDeadline deadline;
        deadline.Arm(500);
        Sleep(60000);
        return 4;
    } else if (how == "crash") {
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        SetUnhandledExceptionFilter(&CQxVPNApp::UnhandledExceptionFilter);
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    return 0;
}
