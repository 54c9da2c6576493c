#pragma once
#include <string>

// The system proxy of the current user: on, through the agent's local port; off, direct
// access (an earlier setting is not restored).
class SysProxySetting {
public:
    // Resolves the payment hosts for the registry fallback's bypass list.
    SysProxySetting();
    virtual ~SysProxySetting() = default;

    void Enable() { Switch(true); }
    void Disable() { Switch(false); }

    // WinInet's per-connection options of the LAN connection.
    bool SetConnectionProxy(bool on);
    // The Internet Settings values, when the per-connection option is refused.
    bool SetRegistryProxy(bool on);
    // "a.b.c.d;" for each IPv4 address of the name, in the resolver's order.
    static std::string ResolveHostAddresses(const std::string& hostName);

    std::string GetBypassList() const { return bypassList; }
    std::string GetProxyServer() const { return proxyServer; }

private:
    void Switch(bool on);

    std::string bypassList;
    std::string proxyServer;  // "127.0.0.1:<local port>"
};
