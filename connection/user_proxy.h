#pragma once
#include <windows.h>
#include <wininet.h>

#include <string>

// The current user's system proxy as it stands: WinInet's per-connection options of the
// LAN connection and the registry values behind them. Taken before our proxy goes on,
// kept in the registry while it is on (so that a crash or a kill does not lose it), and
// put back when ours goes off.
struct ProxySettings {
    // A registry value as found: its type and bytes, or absent; or one not taken, which
    // is left as it is when the settings are applied.
    struct RegistryValue {
        bool present = false;
        DWORD type = REG_NONE;
        std::string data;
        bool leaveAsIs = false;
    };

    // The per-connection options. Automatic detection and the automatic configuration
    // script are bits of `flags` with their own options beside them.
    DWORD flags = PROXY_TYPE_DIRECT;
    std::wstring server;
    std::wstring bypass;
    std::wstring autoConfigUrl;
    // Read only where WinInet knows them (it does from Internet Explorer 5 on).
    bool discoveryOptions = false;
    DWORD autoDiscoveryFlags = 0;
    std::wstring autoConfigSecondaryUrl;
    DWORD autoConfigReloadDelayMins = 0;

    // What WinInet keeps in the registry, taken exactly as it is: Internet Settings'
    // "ProxyEnable", "ProxyServer", "ProxyOverride", "AutoConfigURL", and the LAN
    // connection's whole record under its "Connections" key (where Windows keeps the
    // automatic detection flag).
    RegistryValue proxyEnable;
    RegistryValue proxyServer;
    RegistryValue proxyOverride;
    RegistryValue autoConfigUrlValue;
    RegistryValue connectionSettings;
    RegistryValue legacySettings;
};

// What is in force now.
ProxySettings ReadProxySettings();
// Sets the per-connection options of the LAN connection: the flags, the server and the
// bypass list, and the automatic configuration address when one is given.
bool SetConnectionOptions(DWORD flags, std::wstring server, std::wstring bypass, const std::wstring* autoConfigUrl);
// Makes these the user's settings again: the per-connection options, then the registry
// values exactly as they were (an absent one is deleted), then WinInet is told.
bool ApplyProxySettings(const ProxySettings& settings);
// These settings with every proxy switched off: direct access.
ProxySettings DirectAccessFrom(const ProxySettings& settings);

// Whether the settings route through `ourServer` ("127.0.0.1:<port>"): a proxy switched
// on with that server, in the options or in the registry.
bool IsOurProxy(const ProxySettings& settings, const std::string& ourServer);

// The user's settings kept under HKCU\Software\VexaForWindows while ours are on, with the
// server that ours points at. False when they could not be kept.
bool SaveUserProxy(const ProxySettings& settings, const std::string& ourServer);
// `ourServer` is empty for a record an earlier version kept (it did not name ours).
bool LoadUserProxy(ProxySettings& settings, std::string* ourServer = nullptr);
void ForgetUserProxy();
