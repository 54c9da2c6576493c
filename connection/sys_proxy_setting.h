#pragma once
#include <functional>
#include <string>

struct ProxySettings;

// The system proxy of the current user: on, through the agent's local port, with the
// user's own settings kept aside first (user_proxy.h); off, the user's settings back
// (direct access when there were none). Only a proxy that is ours is ever switched off.
class SysProxySetting {
public:
    // Resolves the payment hosts for the registry fallback's bypass list.
    SysProxySetting();
    virtual ~SysProxySetting() = default;

    // Ours on through 127.0.0.1:`port`. The user's settings are kept aside first; when
    // they cannot be kept, nothing is switched and the result is false (going off again
    // would otherwise leave direct access instead of their proxy).
    bool Enable(const std::string& port);
    void Disable() { SwitchOffOurProxy(); }

    // Switches ours off, wherever it pointed, putting back the user's settings kept when
    // it went on; a proxy of the user's own is left as it is. Builds nothing and resolves
    // nothing: fit for the start-up, the exit and the crash filter.
    static void SwitchOffOurProxy();
    // "127.0.0.1:<port>".
    static std::string ProxyServerFor(const std::string& port);

    // WinInet's per-connection options of the LAN connection.
    bool SetConnectionProxy(bool on);
    // The Internet Settings values, when the per-connection option is refused.
    bool SetRegistryProxy(bool on);
    // "a.b.c.d;" for each IPv4 address of the name, in the resolver's order.
    static std::string ResolveHostAddresses(const std::string& hostName);

    std::string GetBypassList() const { return bypassList; }
    // Ours as last switched on; the configured port's before.
    std::string GetProxyServer() const { return proxyServer; }

    // How the user's settings are kept aside (with the server ours points at): in the
    // registry, unless a test makes it fail.
    static std::function<bool(const ProxySettings& users, const std::string& ourServer)> keepUserProxy;

private:
    void Switch(bool on);

    std::string bypassList;
    std::string proxyServer;
};
