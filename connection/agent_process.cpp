#include "connection/agent_process.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <vector>

#include "foundation/ansi_text.h"
#include "foundation/hex.h"
#include "link/link_packs.h"

namespace {

constexpr DWORD kExitWaitMs = 5000;

// The path with short names and relative parts resolved, for comparing two paths.
std::wstring CanonicalPath(const std::wstring& path) {
    wchar_t full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    std::wstring result = length > 0 && length < MAX_PATH * 2 ? std::wstring(full, length) : path;
    wchar_t longName[MAX_PATH * 2];
    const DWORD longLength = GetLongPathNameW(result.c_str(), longName, MAX_PATH * 2);
    if (longLength > 0 && longLength < MAX_PATH * 2) result.assign(longName, longLength);
    return result;
}

bool StartsWithVariable(const wchar_t* entry, const std::wstring& name) {
    return _wcsnicmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == L'=';
}

// This process's environment with the token variable replaced (or removed).
std::vector<wchar_t> AgentEnvironment(const std::string& token) {
    const std::wstring name = AnsiToWide(link::kAgentTokenVariable);
    std::vector<wchar_t> block;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
            if (StartsWithVariable(entry, name)) continue;
            block.insert(block.end(), entry, entry + wcslen(entry) + 1);
        }
        FreeEnvironmentStringsW(strings);
    }
    if (!token.empty()) {
        const std::wstring variable = name + L"=" + AnsiToWide(token);
        block.insert(block.end(), variable.begin(), variable.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    if (block.size() == 1) block.push_back(L'\0');
    return block;
}

}  // namespace

bool IsAgentImageName(const std::wstring& name) {
    return lstrcmpiW(name.c_str(), L"vpnagent.exe") == 0 || lstrcmpiW(name.c_str(), L"vpnagent") == 0;
}

std::wstring ProcessImagePath(DWORD processId) {
    UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process) return std::wstring();
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameExW(process.Get(), nullptr, path, MAX_PATH * 2);
    return length > 0 && length < MAX_PATH * 2 ? std::wstring(path, length) : std::wstring();
}

void TerminateAndWait(HANDLE process) {
    if (process == nullptr) return;
    if (TerminateProcess(process, 0)) WaitForSingleObject(process, kExitWaitMs);
}

void KillStaleAgents(const std::string& agentPath) {
    if (agentPath.empty()) return;
    const std::wstring ours = CanonicalPath(AnsiToWide(agentPath));
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (!IsAgentImageName(entry.szExeFile)) continue;
        const std::wstring image = ProcessImagePath(entry.th32ProcessID);
        if (image.empty() || lstrcmpiW(CanonicalPath(image).c_str(), ours.c_str()) != 0) continue;
        UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        TerminateAndWait(process.Get());
    }
}

std::string NewAgentToken() {
    unsigned char bytes[16] = {};
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return std::string();
    const bool filled = CryptGenRandom(provider, sizeof bytes, bytes) != FALSE;
    CryptReleaseContext(provider, 0);
    return filled ? BytesToHex(bytes, sizeof bytes) : std::string();
}

UniqueKernelHandle StartAgentProcess(const std::string& programPath, const std::string& folder,
                                     const std::string& token) {
    const std::wstring program = AnsiToWide(programPath);
    const std::wstring directory = AnsiToWide(folder);
    std::vector<wchar_t> environment = AgentEnvironment(token);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), directory.empty() ? nullptr : directory.c_str(), &startup, &created))
        return UniqueKernelHandle();
    UniqueKernelHandle thread(created.hThread);
    return UniqueKernelHandle(created.hProcess);
}

bool StartHiddenProcess(const std::string& programPath, const std::string& folder) {
    return StartAgentProcess(programPath, folder, std::string()).Valid();
}
