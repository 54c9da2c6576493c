#pragma once
#include <string>

// The system proxy of the current user: on, through the agent's local port, with the
// user's own settings kept aside (user_proxy.h); off, the user's settings back (direct
// access when there were none). Only a proxy that is ours is ever switched off.
class SysProxySetting {
public:
    // Resolves the payment hosts for the registry fallback's bypass list.
    SysProxySetting();
    virtual ~SysProxySetting() = default;

    void Enable();
    void Disable() { SwitchOffOurProxy(proxyServer); }

    // Switches a proxy through `ourServer` off, putting back the user's settings kept when
    // it went on; a proxy of the user's own is left as it is. Builds nothing and resolves
    // nothing: fit for the start-up, the exit and the crash filter.
    static void SwitchOffOurProxy(const std::string& ourServer);
    // "127.0.0.1:<local port>" of the configuration.
    static std::string OurProxyServer();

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
