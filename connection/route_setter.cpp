/*
 * Turns the configured addresses into IPv4 host routes: each is cut to its host, the host is
 * expanded to dotted addresses, and those become route commands in a batch file that is then run.
 * The dotted form is tested when a host is expanded and again when the text is built, because
 * BuildRouteBatch can also be called on its own. Name lookups and the default batch run both block
 * the caller. True from SetRoutes means the file was written, not that the routes were added.
 */
#include "connection/route_setter.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>

#include "connection/winsock_session.h"
#include "foundation/ansi_text.h"
#include "foundation/unique_handle.h"
#include "model/configure.h"
#include "model/data_store.h"
#include "model/path_store.h"

namespace {

constexpr DWORD kBatchWaitMs = 120000;

// Limits what reaches the resolver to letters, digits, dots and hyphens, at most 253 characters,
// the longest a DNS name can be as text.
bool IsHostNameText(const std::string& text) {
    if (text.empty() || text.size() > 253) return false;
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A failed Winsock start or lookup gives an empty list, so the caller simply adds no route for
// that name.
std::vector<std::string> ResolveIpv4(const std::string& name) {
    std::vector<std::string> addresses;
    WinsockSession winsock;
    if (!winsock.Start()) return addresses;
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    // With one socket type named, the resolver does not list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return addresses;
    for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
        // In host order the first octet is the top byte: 0xC0A80001 becomes 192.168.0.1.
        const unsigned long host = ntohl(reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr);
        addresses.push_back(std::to_string((host >> 24) & 0xFF) + "." + std::to_string((host >> 16) & 0xFF) + "." +
                            std::to_string((host >> 8) & 0xFF) + "." + std::to_string(host & 0xFF));
    }
    freeaddrinfo(found);
    return addresses;
}

}  // namespace

RouteSetter::RouteSetter(IDataStore* store)
    : DataUser(store), runBatch([](const std::string& path) { return RunBatchHiddenAndRemove(path, nullptr); }) {}

bool RouteSetter::GetHostOfUrl(const std::string& address, std::string& host) {
    // An empty text passes this test too and gives an empty host, for which RouteAddresses later
    // returns nothing.
    if (address.find_first_not_of("0123456789.") == std::string::npos) {
        host = address;
        return true;
    }
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos) return false;
    const size_t start = scheme + 3;
    const size_t slash = address.find('/', start);
    host = address.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    return true;
}

bool RouteSetter::IsDottedIpv4(const std::string& text) {
    int parts = 0;
    size_t at = 0;
    // The bound includes the end of the text, so the empty part after a trailing dot is seen:
    // "1.2.3.4." is refused instead of counting as four parts.
    while (at <= text.size()) {
        size_t dot = text.find('.', at);
        const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        // The part is one to three digits by now, so stoi can neither throw nor overflow.
        if (std::stoi(part) > 255) return false;
        ++parts;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts == 4;
}

std::vector<std::string> RouteSetter::RouteAddresses(const std::string& host) {
    std::string name = host;
    const size_t colon = name.find(':');
    if (colon != std::string::npos) name.erase(colon);
    if (IsDottedIpv4(name)) return {name};
    if (!IsHostNameText(name) || name.find_first_not_of("0123456789.") == std::string::npos) return {};
    return ResolveIpv4(name);
}

std::vector<std::string> RouteSetter::GetHosts() {
    VpnConfig* config = Configure::GetInstance()->GetVpnConfig();
    // The three slots exist from the start: an address without a host leaves its slot empty and
    // the others keep their places.
    std::vector<std::string> hosts(3);
    GetHostOfUrl(Configure::GetInstance()->GetUrlConfig()->GetLoginUrl(), hosts[0]);
    GetHostOfUrl(config->GetRouteNoticeAddress(), hosts[1]);
    GetHostOfUrl(config->GetRouteServiceAddress(), hosts[2]);
    return hosts;
}

bool RouteSetter::SetRoutes() { return WriteAndRunRouteBatch(GetHosts()); }

std::string RouteSetter::BuildRouteBatch(const std::vector<std::string>& addresses) {
    std::string text = "@echo on\r\n";
    text += "\tfor /F \"tokens=3\" %%* in ('route print ^| findstr \"\\<0.0.0.0\\>\"') do set \"gw=%%*\"\r\n";
    text += "ipconfig /flushdns\r\n";
    for (const std::string& address : addresses) {
        if (!IsDottedIpv4(address)) continue;
        // The full mask makes the route cover this one address only.
        text += "route add " + address + " mask 255.255.255.255 %gw% metric 5\r\n";
    }
    text += "pause\r\n";
    return text;
}

bool RouteSetter::WriteAndRunRouteBatch(const std::vector<std::string>& hosts) {
    std::vector<std::string> addresses;
    for (const std::string& host : hosts)
        for (const std::string& address : RouteAddresses(host)) addresses.push_back(address);
    const std::string text = BuildRouteBatch(addresses);
    const std::string path = dataStore->GetPathStore().GetBaseDir() + kBatchName;
    {
        // The block closes the handle before the batch runs. It shares reading only, so the file
        // could not be deleted afterwards while it was open.
        UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD written = 0;
        if (!WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size())
            return false;
    }
    if (runBatch) runBatch(path);
    return true;
}

// True means the interpreter was started; the batch's exit code and a wait that ran out are not
// reported. The file is deleted on each path.
bool RunBatchHiddenAndRemove(const std::string& batchPath, HANDLE cancel) {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // A result of MAX_PATH or more means the buffer was too small and holds no usable path.
    if (length == 0 || length >= MAX_PATH) {
        DeleteFileA(batchPath.c_str());
        return false;
    }
    const std::wstring interpreter = std::wstring(system) + L"\\cmd.exe";
    // The interpreter itself gives the batch an empty input: nothing is handed down.
    std::wstring command = L"\"" + interpreter + L"\" /c \"\"" + AnsiToWide(batchPath) + L"\" <NUL\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION created{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    const BOOL started = CreateProcessW(interpreter.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &created);
    if (started) {
        UniqueKernelHandle thread(created.hThread);
        UniqueKernelHandle process(created.hProcess);
        // The file goes once the interpreter has read and run it.
        HANDLE waits[2] = {process.Get(), cancel};
        // Without a cancel event only the process is waited for, since a null handle in the list
        // would make the wait fail at once. A timeout or a cancel ends the wait, not the
        // interpreter.
        WaitForMultipleObjects(cancel != nullptr ? 2 : 1, waits, FALSE, kBatchWaitMs);
    }
    DeleteFileA(batchPath.c_str());
    return started != FALSE;
}
