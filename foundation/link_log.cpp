/*
 * Appends time-stamped lines to a file named after the local date. Threads format their lines
 * independently and take one shared lock only for the file access.
 */
#include "foundation/link_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// Built at first use, so logging does not depend on the order of static initialisation.
std::mutex& LogLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

std::string LinkLogPath(const std::string& folder) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char name[32];
    snprintf(name, sizeof name, "%04d-%02d-%02d.log", now.wYear, now.wMonth, now.wDay);
    // Joined without a separator, so `folder` must end in one.
    return folder + name;
}

void WriteLinkLog(const std::string& folder, const char* format, ...) {
    if (folder.empty()) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[512];
    int used = snprintf(line, sizeof line, "%02d-%02d-%02d-%03d  ", now.wHour, now.wMinute, now.wSecond,
                        now.wMilliseconds);
    va_list args;
    va_start(args, format);
    // The time prefix takes 14 characters, leaving 497 for the message; longer text is cut.
    vsnprintf(line + used, sizeof line - used, format, args);
    va_end(args);

    std::lock_guard<std::mutex> guard(LogLock());
    FILE* file = fopen(LinkLogPath(folder).c_str(), "a+");
    if (file == nullptr) return;
    fputs(line, file);
    fputs("\n", file);
    fclose(file);
}
