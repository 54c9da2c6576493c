#pragma once
#include <string>

class CQxVPNDlg;

// What one sign-in thread works on; every thread gets its own copy.
struct LoginParams {
    CQxVPNDlg* owner = nullptr;
    std::string account;   // ANSI code page
    std::string password;  // ANSI code page
};
