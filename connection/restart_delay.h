#pragma once
#include <windows.h>

// The pause before the agent is started again. An agent that keeps failing soon after
// its start (or never connects) waits twice as long each time, from 1 s up to 30 s; one
// whose link lasted a minute starts the count again.
class RestartDelay {
public:
    static constexpr DWORD kFirstMs = 1000;
    static constexpr DWORD kLongestMs = 30000;
    static constexpr DWORD kShortLinkMs = 10000;
    static constexpr DWORD kSteadyLinkMs = 60000;

    // The pause after a link (or a start that never connected: 0) that lasted this long.
    DWORD After(DWORD linkLastedMs);

private:
    DWORD next = kFirstMs;
};
