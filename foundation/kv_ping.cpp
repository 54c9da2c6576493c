/*
 * Runs one ping for a server and records the outcome in the object's plain fields.
 */
#include "foundation/kv_ping.h"

#include "foundation/builtin_settings.h"
#include "foundation/icmp_ping.h"

bool KvPing::Echo(const std::string& host, unsigned long timeoutMs, unsigned long& roundTrip) {
    if (!LoadIcmpApi()) return false;
    DWORD rtt = 0;
    if (!IcmpPingHost(host, timeoutMs, rtt)) return false;
    roundTrip = rtt;
    return true;
}

bool KvPing::Ping() {
    bool ok = false;
    unsigned long roundTrip = 0;
    try {
        // Winsock must be up before Echo resolves the host name.
        CPing winsock;
        ok = Echo(GetPingHost(), builtin::PingTimeoutMs(), roundTrip);
    } catch (...) {
        ok = false;
    }
    // Cleared after a failure or exception too, so a ping does not stay marked as pending.
    queued = false;
    failed = !ok;
    if (ok) roundTripMs = static_cast<int>(roundTrip);
    return ok;
}
