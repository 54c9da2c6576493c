#pragma once
#include <string>

// The ping state of one server: the last round trip (kept when a ping fails), whether
// the last ping failed, and whether a ping task for it is pending. Plain fields: the
// user interface may read a moment-old value.
class KvPing {
public:
    KvPing() = default;
    virtual ~KvPing() = default;
    // The host name or dotted IPv4 address to ping.
    virtual std::string GetPingHost() = 0;

    // One ICMP echo with the ping time-out setting; updates the state.
    bool Ping();

    int GetRoundTrip() const { return roundTripMs; }
    bool IsFailed() const { return failed; }
    bool IsQueued() const { return queued; }
    void SetQueued(bool value) { queued = value; }

    int roundTripMs = 0;
    bool failed = false;
    bool queued = false;

protected:
    // One echo to `host`; the real ICMP echo unless a test stands in for it.
    virtual bool Echo(const std::string& host, unsigned long timeoutMs, unsigned long& roundTrip);
};
