#include "agent/serving_state.h"

namespace {

bool SameServer(const ServerSettings& a, const ServerSettings& b) {
    return a.address.kind == b.address.kind && a.address.host == b.address.host && a.address.ip == b.address.ip &&
           a.address.port == b.address.port && a.spec.kind == b.spec.kind && a.spec.keySize == b.spec.keySize &&
           a.masterKey == b.masterKey;
}

}  // namespace

bool SameRoute(const ServingState& before, const ServingState& after, const NetAddress& destination) {
    const Policy policy = before.PolicyFor(destination);
    if (policy != after.PolicyFor(destination)) return false;
    return policy != Policy::Proxy || SameServer(before.server, after.server);
}
