#pragma once
#include <windows.h>
#include <wininet.h>

#include <string>

// The current user's system proxy as it stands: WinInet's per-connection options of the
// LAN connection and the Internet Settings registry values behind them. Taken before our
// proxy goes on, kept in the registry while it is on (so that a crash or a kill does not
// lose it), and put back when ours goes off.
struct ProxySettings {
    // A registry value as found: its type and bytes, or absent.
    struct RegistryValue {
        bool present = false;
        DWORD type = REG_NONE;
        std::string data;
    };

    DWORD flags = PROXY_TYPE_DIRECT;
    std::wstring server;
    std::wstring bypass;
    std::wstring autoConfigUrl;
    RegistryValue proxyEnable;
    RegistryValue proxyServer;
    RegistryValue proxyOverride;
};

// What is in force now.
ProxySettings ReadProxySettings();
// Sets the per-connection options of the LAN connection: the flags, the server and the
// bypass list, and the automatic configuration address when one is given.
bool SetConnectionOptions(DWORD flags, std::wstring server, std::wstring bypass, const std::wstring* autoConfigUrl);
// Makes these the user's settings again: the per-connection options, then the registry
// values exactly as they were (an absent one is deleted), then WinInet is told.
bool ApplyProxySettings(const ProxySettings& settings);

// Whether the settings route through our agent: a proxy switched on whose server is
// `ourServer` ("127.0.0.1:<local port>"), in the options or in the registry.
bool IsOurProxy(const ProxySettings& settings, const std::string& ourServer);

// The user's settings kept under HKCU\Software\VexaForWindows while ours are on.
bool SaveUserProxy(const ProxySettings& settings);
bool LoadUserProxy(ProxySettings& settings);
void ForgetUserProxy();
