#pragma once
#include <winsock2.h>

// Winsock 2.2 for as long as the object lives, once started.
class WinsockSession {
public:
    WinsockSession() = default;
    ~WinsockSession() {
        if (started) WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    // True when Winsock 2.2 is (now) started by this object.
    bool Start() {
        if (started) return true;
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
        if (data.wVersion != MAKEWORD(2, 2)) {
            WSACleanup();
            return false;
        }
        started = true;
        return true;
    }

private:
    bool started = false;
};
