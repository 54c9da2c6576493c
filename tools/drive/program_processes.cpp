/*
 * Starts a program on a chosen desktop, lists the running processes and ends those of a given
 * image name. Listing and ending share one walk over a process snapshot, each passing its own
 * visitor. A process that starts after the snapshot was taken is not seen by that walk.
 */
#include "tools/drive/program_processes.h"

#include <tlhelp32.h>

namespace {

template <typename Visit>
void ForEachProcess(Visit visit) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // The failure value is not zero, so Owned would take it for a real handle.
    if (snapshot == INVALID_HANDLE_VALUE) return;
    OwnedHandle owned(snapshot);
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) visit(entry);
}

}  // namespace

OwnedHandle StartOnDesktop(const std::wstring& desktop, const std::wstring& program, const std::wstring& commandLine,
                           DWORD& processId) {
    std::wstring folder = program;
    const size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? L"." : folder.substr(0, slash);
    std::wstring desktopName = desktop;
    // CreateProcessW may write into the command line, so it gets a copy that can be changed.
    std::wstring command = commandLine;
    // The program's output goes nowhere: holding this process's output open, it would
    // keep a caller that reads it waiting until the program ends.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    OwnedHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop.empty() ? nullptr : desktopName.data();
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.Get();
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                        &startup, &created))
        return OwnedHandle();
    CloseHandle(created.hThread);
    processId = created.dwProcessId;
    return OwnedHandle(created.hProcess);
}

std::vector<std::wstring> RunningImageNames() {
    std::vector<std::wstring> names;
    ForEachProcess([&](const PROCESSENTRY32W& entry) { names.emplace_back(entry.szExeFile); });
    return names;
}

int EndProcessesNamed(const std::wstring& imageName) {
    int ended = 0;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (lstrcmpiW(entry.szExeFile, imageName.c_str()) != 0) return;
        OwnedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process || !TerminateProcess(process.Get(), 1)) return;
        // TerminateProcess returns before the process is gone, so its end is awaited for up to
        // five seconds. It counts as ended even if that time runs out.
        WaitForSingleObject(process.Get(), 5000);
        ++ended;
    });
    return ended;
}
