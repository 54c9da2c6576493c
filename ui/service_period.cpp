/*
 * Tests the full LPARAM against 1 to 86400 before narrowing it; the fallback is returned
 * unchecked.
 */
#include "ui/service_period.h"

int32_t ServicePeriodSeconds(LPARAM seconds, int32_t fallbackSeconds) {
    if (seconds < 1 || seconds > kLongestServicePeriodSeconds) return fallbackSeconds;
    return static_cast<int32_t>(seconds);
}
