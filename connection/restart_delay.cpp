/*
 * Picks the restart pause: short links in a row give 1, 2, 4, 8, 16, then 30 s.
 */
#include "connection/restart_delay.h"

DWORD RestartDelay::After(DWORD linkLastedMs) {
    if (linkLastedMs >= kSteadyLinkMs) next = kFirstMs;
    const DWORD pause = next;
    if (linkLastedMs < kShortLinkMs) next = next * 2 > kLongestMs ? kLongestMs : next * 2;
    return pause;
}
