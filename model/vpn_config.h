#pragma once
#include <windows.h>
#include <string>

#include "model/model_base.h"

// The built-in settings. Each field has a built-in default and may be overridden by a
// value of the field's name under HKCU\Software\VexaForWindows\Settings, read when the
// defaults are applied (construction, and once more at start-up). The values never
// change while the system runs.
class VpnConfig : public ModelBase {
public:
    VpnConfig();
    ~VpnConfig() override = default;

    // Built-in values, then the overrides.
    void InitDefaults();
    void AssignBuiltIns();
    void ApplyOverrides();

    std::string GetVersion() const { return version; }
    std::string GetAddressUrl() const { return addressUrl; }
    std::string GetBackupAddressUrl() const { return backupAddressUrl; }
    std::string GetDataFolderName() const { return dataFolderName; }
    std::string GetCacheFileName() const { return cacheFileName; }
    std::string GetCacheKey() const { return cacheKey; }
    std::string GetTempCacheName() const { return tempCacheName; }
    std::string GetAgentExeName() const { return agentExeName; }
    std::string GetAgentConfName() const { return agentConfName; }
    std::string GetNoticeUrl() const { return noticeUrl; }
    std::string GetAntiBotCookie() const { return antiBotCookie; }
    std::string GetProbeUrl() const { return probeUrl; }
    std::string GetPaymentHost1() const { return paymentHost1; }
    std::string GetPaymentHost2() const { return paymentHost2; }
    std::string GetServiceAddresses() const { return serviceAddresses; }
    std::string GetRouteNoticeAddress() const { return routeNoticeAddress; }
    std::string GetRouteServiceAddress() const { return routeServiceAddress; }
    std::string GetLocalPort() const { return localPort; }

    std::string version;
    std::string addressUrl;
    std::string backupAddressUrl;
    std::string dataFolderName;
    std::string cacheFileName;
    std::string cacheKey;
    std::string tempCacheName;
    std::string agentExeName;
    std::string agentConfName;
    std::string noticeUrl;
    DWORD pingTimeoutMs = 0;
    // The "__test" cookie value of every web request.
    std::string antiBotCookie;
    // The plain-HTTP page the connectivity check fetches through the proxy.
    std::string probeUrl;
    // The two host names of the payment service, whose addresses bypass the proxy.
    std::string paymentHost1;
    std::string paymentHost2;
    // The five addresses of the service's own servers in the bypass list, ";"-joined.
    std::string serviceAddresses;
    // The dotted IPv4 addresses given host routes: the notice service's host and a
    // further fixed address of the service.
    std::string routeNoticeAddress;
    std::string routeServiceAddress;
    // The agent's local proxy port until a server names its own.
    std::string localPort;
};
