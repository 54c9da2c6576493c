#pragma once
#include <memory>

#include "foundation/xsingleton.h"
#include "model/url_config.h"
#include "model/view_config.h"
#include "model/vpn_config.h"

// The process-wide configuration: the built-in settings and the service's URL
// configuration. Created on first use (xsingleton<Configure>::GetInstance), never
// destroyed.
class Configure : public xsingleton<Configure> {
public:
    Configure();
    virtual ~Configure() = default;

    VpnConfig* GetVpnConfig() const { return vpnConfig.get(); }
    UrlConfig* GetUrlConfig() const { return urlConfig.get(); }
    ViewConfig* GetViewConfig() const { return viewConfig.get(); }

private:
    std::unique_ptr<VpnConfig> vpnConfig;
    std::unique_ptr<UrlConfig> urlConfig;
    std::unique_ptr<ViewConfig> viewConfig;
};
