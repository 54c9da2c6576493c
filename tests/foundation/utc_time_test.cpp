#include "foundation/utc_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

ULONGLONG Seconds(const SYSTEMTIME& time) {
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    return ((static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 10000000;
}

TEST(UtcTime, FormatAndValueAreUtc) {
    SYSTEMTIME before;
    GetSystemTime(&before);
    const std::string text = GetUtcTimeString();
    ASSERT_EQ(text.size(), 20u) << text;
    const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd') {
            EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        } else {
            EXPECT_EQ(text[i], shape[i]) << text;
        }
    }
    SYSTEMTIME parsed = {};
    unsigned year, month, day, hour, minute, second;
    ASSERT_EQ(std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2uZ", &year, &month, &day, &hour,
                          &minute, &second), 6);
    parsed.wYear = static_cast<WORD>(year);
    parsed.wMonth = static_cast<WORD>(month);
    parsed.wDay = static_cast<WORD>(day);
    parsed.wHour = static_cast<WORD>(hour);
    parsed.wMinute = static_cast<WORD>(minute);
    parsed.wSecond = static_cast<WORD>(second);
    const ULONGLONG a = Seconds(before), b = Seconds(parsed);
    EXPECT_LE(a, b);
    EXPECT_LE(b - a, 2u);
}

}  // namespace
