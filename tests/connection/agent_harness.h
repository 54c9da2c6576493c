#pragma once
// What the agent-process tests share: the ss-server fixture's parameters, a server that
// names it, a proxied HTTP GET, and a count of the agent processes the tests start and their end.
#include <winsock2.h>
#include <tlhelp32.h>

#include <functional>
#include <string>

#include "connection/agent_process.h"
#include "foundation/ansi_text.h"
#include "model/server.h"

namespace agent_harness {

// The ss-server fixture "conn.ss" (loopback ACL) and the agent's local proxy port.
constexpr int kSsPort = 18501;
constexpr char kSsCipher[] = "chacha20-ietf-poly1305";
constexpr char kSsPassword[] = "vexa-conn-test";
constexpr int kLocalPort = 18510;

inline SServer FixtureServer(const std::string& checkConn = "0") {
    SServer server;
    server.SetHost("127.0.0.1");
    server.SetPorts(std::to_string(kSsPort));
    server.SetSecret(kSsCipher);
    server.SetStarosPassword(kSsPassword);
    server.SetLocalPort(std::to_string(kLocalPort));
    server.SetCheckConn(checkConn);
    server.SetId("fixture-1");
    server.SetValid(true);
    return server;
}

// Whether a process is an agent these tests started, or the product wrote out: those live
// under the temporary folder. Agents run from anywhere else (the agent's own tests run it
// from the build tree, at the same time) belong to someone else.
inline bool IsTestAgent(const PROCESSENTRY32W& entry) {
    if (!IsAgentImageName(entry.szExeFile)) return false;
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    const std::wstring path = ProcessImagePath(entry.th32ProcessID);
    return length > 0 && path.size() > length && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(),
                                                                 static_cast<int>(length), temp,
                                                                 static_cast<int>(length)) == CSTR_EQUAL;
}

// Terminates every process that passes `chosen`, as a crash or the user would end it; waits
// until each is gone.
inline void TerminateProcesses(const std::function<bool(const PROCESSENTRY32W&)>& chosen) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (!chosen(entry)) continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
}

inline void TerminateTestAgents() { TerminateProcesses(&IsTestAgent); }

inline int CountTestAgents() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (IsTestAgent(entry)) ++count;
    CloseHandle(snapshot);
    return count;
}

// A program built beside the test program (the stand-in agents).
inline std::string TestProgram(const char* name) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1) + name;
}

// Whether a process runs from exactly this program file.
inline bool Running(const std::string& program) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = lstrcmpiW(ProcessImagePath(entry.th32ProcessID).c_str(), AnsiToWide(program).c_str()) == 0;
    CloseHandle(snapshot);
    return found;
}

// GET of an absolute URL through the HTTP proxy on 127.0.0.1:`proxyPort`; the whole
// answer, empty when nothing came back.
inline std::string ProxiedGet(int proxyPort, const std::string& url, const std::string& host) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(proxyPort));
    std::string answer;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + url + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
        send(s, request.data(), static_cast<int>(request.size()), 0);
        char buffer[4096];
        for (int got; (got = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(got));
    }
    closesocket(s);
    WSACleanup();
    return answer;
}

}  // namespace agent_harness
