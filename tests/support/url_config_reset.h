#pragma once
#include "model/configure.h"
#include "model/url_config.h"

// The process-wide URL configuration as a fresh start has it: empty, neither valid nor
// updated, bound to no database.
inline void ResetUrlConfig() {
    UrlConfig& config = *Configure::GetInstance()->GetUrlConfig();
    config.SetDatabase(nullptr);
    UrlConfig empty;
    config.CopyFrom(&empty);
    config.SetValid(false);
    config.SetUpdated(false);
}
