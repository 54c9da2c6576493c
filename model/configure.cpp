/*
 * Creates all three configuration parts together, so no getter returns null.
 */
#include "model/configure.h"

Configure::Configure()
    : vpnConfig(std::make_unique<VpnConfig>()),
      urlConfig(std::make_unique<UrlConfig>()),
      viewConfig(std::make_unique<ViewConfig>()) {}
