#include "client/local_tasks.h"

#include "foundation/kv_ping.h"
#include "model/data_store.h"

namespace {

class HostPing : public KvPing {
public:
    explicit HostPing(std::string host) : host_(std::move(host)) {}
    std::string GetPingHost() override { return host_; }

private:
    std::string host_;
};

}  // namespace

bool ServerPingTask::Run() {
    if (store == nullptr) return false;
    try {
        HostPing ping(host);
        const bool ok = ping.Ping();
        store->StoreServerPing(groupId, host, ok, ping.GetRoundTrip());
        return ok;
    } catch (...) {
        // A flag left set would keep this server from ever being pinged again.
        store->ClearServerPingQueued(groupId, host);
        return false;
    }
}
