/*
 * Switches the system proxy between the user's own settings and our local port. Enable first has
 * the user's settings kept together with our address, and only then switches; if they cannot be
 * kept, the system is left as it was. SwitchOffOurProxy compares the current settings with the
 * kept address and restores the user's only while ours is still in force. Switching on tries the
 * per-connection options first and falls back to the registry values.
 */
#include "connection/sys_proxy_setting.h"

#include <windows.h>
#include <wininet.h>
#include <ws2tcpip.h>

#include "foundation/ansi_text.h"
#include "connection/user_proxy.h"
#include "foundation/registry.h"
#include "model/configure.h"

namespace {

constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

void DebugLastError(const char* what) {
    // Read before anything else, since the calls below can overwrite the thread's last error.
    const DWORD code = GetLastError();
    char* text = nullptr;
    // The system allocates the text, hence the LocalFree below; on failure the pointer stays null
    // and the bare code is printed.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string line = std::string(what) + ": " + (text != nullptr ? text : std::to_string(code)) + "\n";
    if (text != nullptr) LocalFree(text);
    OutputDebugStringA(line.c_str());
}

}  // namespace

// One hook shared by all instances. Enable calls it without a test, so it must always hold a
// function.
std::function<bool(const ProxySettings&, const std::string&)> SysProxySetting::keepUserProxy = &SaveUserProxy;

std::string SysProxySetting::ProxyServerFor(const std::string& port) { return "127.0.0.1:" + port; }

void SysProxySetting::SwitchOffOurProxy() {
    ProxySettings kept;
    std::string ours;
    const bool haveKept = LoadUserProxy(kept, &ours);
    // A record of an earlier version does not say: ours was on the configured port.
    if (ours.empty()) ours = ProxyServerFor(Configure::GetInstance()->GetVpnConfig()->GetLocalPort());
    const ProxySettings current = ReadProxySettings();
    // Settings that are no longer ours were changed by someone else since, and stay as they are.
    if (IsOurProxy(current, ours)) {
        if (!ApplyProxySettings(haveKept ? kept : DirectAccessFrom(current))) DebugLastError("system proxy");
    }
    // Done even when nothing was restored, so an old record cannot replace newer settings at a
    // later switch.
    ForgetUserProxy();
}

bool SysProxySetting::Enable(const std::string& port) {
    const ProxySettings current = ReadProxySettings();
    ProxySettings users = current;
    ProxySettings kept;
    std::string keptOurs;
    // Here proxyServer still holds the address of the previous switch. Going from port 1080 to
    // 1090, the current settings name 1080, so they are recognised as ours and not kept as the
    // user's.
    if (LoadUserProxy(kept, &keptOurs) && IsOurProxy(current, keptOurs.empty() ? proxyServer : keptOurs)) {
        users = kept;  // ours is on already: what was kept then stays the user's
    } else if (IsOurProxy(current, proxyServer) || IsOurProxy(current, ProxyServerFor(port))) {
        users = DirectAccessFrom(current);  // ours, with nothing kept: the user had none
    }
    // Kept before the switch, so the way back is already recorded if the program ends while ours
    // is on.
    if (!keepUserProxy(users, ProxyServerFor(port))) {
        OutputDebugStringA("system proxy: the user's settings cannot be kept, ours stays off\n");
        return false;
    }
    proxyServer = ProxyServerFor(port);
    Switch(true);
    return true;
}

SysProxySetting::SysProxySetting() {
    VpnConfig* config = Configure::GetInstance()->GetVpnConfig();
    proxyServer = ProxyServerFor(config->GetLocalPort());
    // Each resolved address ends in a semicolon, so the pieces join directly and a host that does
    // not resolve adds nothing. The lookups block the constructor.
    bypassList = ResolveHostAddresses(config->GetPaymentHost1()) + ResolveHostAddresses(config->GetPaymentHost2()) +
                 "127.0.0.1;" + config->GetServiceAddresses() + ";local";
}

std::string SysProxySetting::ResolveHostAddresses(const std::string& hostName) {
    try {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::string();
        std::string addresses;
        // A version mismatch skips the lookup but still reaches WSACleanup, which each successful
        // WSAStartup needs.
        if (data.wVersion == MAKEWORD(2, 2) && !hostName.empty()) {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) == 0) {
                for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
                    const auto* address = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
                    const unsigned long host = ntohl(address->sin_addr.s_addr);
                    addresses += std::to_string((host >> 24) & 0xFF) + "." + std::to_string((host >> 16) & 0xFF) + "." +
                                 std::to_string((host >> 8) & 0xFF) + "." + std::to_string(host & 0xFF) + ";";
                }
                freeaddrinfo(found);
            }
        }
        WSACleanup();
        return addresses;
    } catch (...) {
        return std::string();
    }
}

bool SysProxySetting::SetConnectionProxy(bool on) {
    // The direct flag is set both ways; switching off only leaves out the proxy flag.
    const bool ok = SetConnectionOptions(PROXY_TYPE_DIRECT | (on ? PROXY_TYPE_PROXY : 0), AnsiToWide(proxyServer),
                                         L"local", nullptr);
    if (!ok) DebugLastError("InternetSetOption per-connection");
    return ok;
}

bool SysProxySetting::SetRegistryProxy(bool on) {
    Registry registry;
    // The three values are written in turn, and the first failure skips the rest.
    if (!registry.SetDword(kInternetSettings, "ProxyEnable", on ? 1 : 0)) return false;
    if (!registry.SetString(kInternetSettings, "ProxyOverride", bypassList)) return false;
    return registry.SetString(kInternetSettings, "ProxyServer", proxyServer);
}

void SysProxySetting::Switch(bool on) {
    if (!SetConnectionProxy(on) && !SetRegistryProxy(on)) DebugLastError("system proxy");
    // Sent whichever way the settings were written: the first call announces the change, the
    // second makes WinINet read them again.
    InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
}
