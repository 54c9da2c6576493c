#include "model/vpn_config.h"

#include "foundation/builtin_settings.h"
#include "foundation/settings.h"

namespace {

// Host names of the service are not built in: an address that was not configured
// fails at name resolution and sends nothing.
constexpr char kAddressUrl[] = "http://address1.vexa.invalid/geturl/serviceAddress/geturl_roravuvor.php?encode=1";
constexpr char kBackupAddressUrl[] =
    "http://address2.vexa.invalid:81/geturl/serviceAddress/geturl_roravuvor.php?encode=1";
constexpr char kNoticeUrl[] = "http://address2.vexa.invalid:81/interFace/vpnnotice_vizazur_win.php?version=";
constexpr char kProbeUrl[] = "http://www.msftconnecttest.com/connecttest.txt";
// Addresses reserved for documentation: never any real peer.
constexpr char kServiceAddresses[] = "192.0.2.1;192.0.2.2;192.0.2.3;192.0.2.4;192.0.2.5";
constexpr char kRouteNoticeAddress[] = "192.0.2.2";
constexpr char kRouteServiceAddress[] = "192.0.2.3";

}  // namespace

VpnConfig::VpnConfig() { InitDefaults(); }

void VpnConfig::InitDefaults() {
    AssignBuiltIns();
    ApplyOverrides();
}

void VpnConfig::AssignBuiltIns() {
    version = "1.15";
    addressUrl = kAddressUrl;
    backupAddressUrl = kBackupAddressUrl;
    dataFolderName = "VexaVPN";
    cacheFileName = "vpncache";
    cacheKey = "bluemaple";
    tempCacheName = "tempcache";
    agentExeName = "vpnagent.exe";
    agentConfName = "vpnagent.conf";
    noticeUrl = kNoticeUrl;
    pingTimeoutMs = builtin::kPingTimeoutMsDefault;
    antiBotCookie = builtin::kAntiBotCookieDefault;
    probeUrl = kProbeUrl;
    paymentHost1 = "pay1.vexa.invalid";
    paymentHost2 = "pay2.vexa.invalid";
    serviceAddresses = kServiceAddresses;
    routeNoticeAddress = kRouteNoticeAddress;
    routeServiceAddress = kRouteServiceAddress;
    localPort = "10801";
}

// Each setting's override is a value of the field's name; the built-in value stands
// when there is none.
void VpnConfig::ApplyOverrides() {
    auto text = [](const char* name, std::string& field) { field = settings::ReadText(name, field); };
    text("version", version);
    text("addressUrl", addressUrl);
    text("backupAddressUrl", backupAddressUrl);
    text("dataFolderName", dataFolderName);
    text("cacheFileName", cacheFileName);
    text("cacheKey", cacheKey);
    text("tempCacheName", tempCacheName);
    text("agentExeName", agentExeName);
    text("agentConfName", agentConfName);
    text("noticeUrl", noticeUrl);
    // Read by foundation code as well; one reading serves both.
    pingTimeoutMs = builtin::PingTimeoutMs();
    antiBotCookie = builtin::AntiBotCookie();
    text("probeUrl", probeUrl);
    text("paymentHost1", paymentHost1);
    text("paymentHost2", paymentHost2);
    text("serviceAddresses", serviceAddresses);
    text("routeNoticeAddress", routeNoticeAddress);
    text("routeServiceAddress", routeServiceAddress);
    text("localPort", localPort);
}
