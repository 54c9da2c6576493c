/*
 * Runs start and exit steps in order; ExitInstance's result becomes the process exit code.
 */
#include "ui/app/qx_vpn_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    CQxVPNApp app;
    app.InitInstance();
    return app.ExitInstance();
}
