#pragma once
#include <windows.h>
#include <cstdint>

// Periods the service sends (the traffic-upload and account-check intervals, in seconds)
// made safe for a timer: a missing (0), negative or out-of-range value gives the
// fallback instead, so no timer runs faster than once a second and the milliseconds
// never overflow.
constexpr int32_t kLongestServicePeriodSeconds = 24 * 60 * 60;

int32_t ServicePeriodSeconds(LPARAM seconds, int32_t fallbackSeconds);
inline UINT PeriodMilliseconds(int32_t seconds) { return static_cast<UINT>(seconds) * 1000u; }
