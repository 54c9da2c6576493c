/*
 * Each value is read at the first call of its function; C++ initialises such a static once, even
 * when threads race.
 */
#include "foundation/builtin_settings.h"

#include "foundation/settings.h"

namespace builtin {

const std::string& AntiBotCookie() {
    static const std::string value = settings::ReadText(kAntiBotCookieName, kAntiBotCookieDefault);
    return value;
}

DWORD PingTimeoutMs() {
    static const DWORD value = settings::ReadNumber(kPingTimeoutMsName, kPingTimeoutMsDefault);
    return value;
}

}  // namespace builtin
