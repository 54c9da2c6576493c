/*
 * Formats the system clock's UTC time with zero-padded fields, so the strings sort in time order.
 */
#include "foundation/utc_time.h"

#include <windows.h>

#include <cstdio>

std::string GetUtcTimeString() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    return text;
}
