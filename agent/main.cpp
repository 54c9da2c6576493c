// vpnagent.exe: started by the client with no arguments and no window, in its data folder.
#include <windows.h>
#include <winsock2.h>

#include <string>

#include "agent/agent.h"

namespace {

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The working folder the client gives us; the program's own folder when the profile is
// not there (it is written beside the program).
std::wstring WorkingFolder() {
    wchar_t buffer[MAX_PATH * 2];
    std::wstring current;
    DWORD length = GetCurrentDirectoryW(MAX_PATH * 2, buffer);
    if (length > 0 && length < MAX_PATH * 2) {
        current.assign(buffer, length);
        if (current.back() != L'\\') current += L'\\';
        if (FileExists(current + L"vpnagent.conf")) return current;
    }
    length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 2);
    if (length > 0 && length < MAX_PATH * 2) {
        std::wstring program(buffer, length);
        const size_t slash = program.find_last_of(L"\\/");
        if (slash != std::wstring::npos) return program.substr(0, slash + 1);
    }
    return current;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
    int code;
    {
        Agent agent(WorkingFolder());
        code = agent.Run();
    }
    WSACleanup();
    return code;
}
