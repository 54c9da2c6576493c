/*
 * Appends stamped lines to a file named after the local date, opened and closed for each line, so
 * a new day starts a new file by itself.
 */
#include "agent/agent_log.h"

#include <windows.h>

#include <cstdio>

AgentLog::AgentLog(std::wstring folderPath) : folder(std::move(folderPath)) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
}

void AgentLog::Write(const std::string& line) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    swprintf(name, 64, L"vpnagent-%04d-%02d-%02d.log", now.wYear, now.wMonth, now.wDay);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%02d-%02d-%02d-%03d  ", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    // Held over all three writes, so lines from two threads can't mix. A line whose file can't be
    // opened is dropped.
    std::lock_guard<std::mutex> guard(lock);
    FILE* file = _wfopen((folder + name).c_str(), L"ab");
    if (!file) return;
    fputs(stamp, file);
    fputs(line.c_str(), file);
    fputs("\r\n", file);
    fclose(file);
}
