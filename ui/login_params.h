#pragma once
#include <string>

// What one sign-in works on; a sign-in that waits for the service's addresses keeps a
// copy of its own.
struct LoginParams {
    std::string account;   // ANSI code page
    std::string password;  // ANSI code page
};
