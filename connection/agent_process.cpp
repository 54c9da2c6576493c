#include "connection/agent_process.h"

#include <windows.h>
#include <tlhelp32.h>

#include "foundation/ansi_text.h"

namespace {

struct Handle {
    HANDLE handle;
    ~Handle() {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

void Terminate(DWORD processId) {
    Handle process{OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId)};
    if (process.handle == nullptr && GetLastError() == ERROR_ACCESS_DENIED && EnableDebugPrivilege())
        process.handle = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (process.handle != nullptr) TerminateProcess(process.handle, 0);
}

}  // namespace

bool IsAgentImageName(const std::wstring& name) {
    return lstrcmpiW(name.c_str(), L"vpnagent.exe") == 0 || lstrcmpiW(name.c_str(), L"vpnagent") == 0;
}

void KillAgentProcesses() {
    Handle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
    if (snapshot.handle == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.handle, &entry); more; more = Process32NextW(snapshot.handle, &entry)) {
        if (IsAgentImageName(entry.szExeFile)) Terminate(entry.th32ProcessID);
    }
}

bool EnableDebugPrivilege() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return false;
    Handle token{raw};
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) return false;
    return AdjustTokenPrivileges(token.handle, FALSE, &privileges, sizeof privileges, nullptr, nullptr) != FALSE;
}

bool StartHiddenProcess(const std::string& programPath, const std::string& folder) {
    const std::wstring program = AnsiToWide(programPath);
    const std::wstring directory = AnsiToWide(folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &created))
        return false;
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
    return true;
}
