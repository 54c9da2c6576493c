#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "agent/net_address.h"
#include "agent/own_addresses.h"
#include "agent/routing.h"
#include "agent/ss_aead.h"

// The server in force: where it is, its cipher and the master key of its password.
struct ServerSettings {
    NetAddress address;
    ss::CipherSpec spec;
    std::vector<uint8_t> masterKey;
};

// How much the proxy takes on: at the cap the connection quiet longest makes room for a new
// client, and a connection quiet for the idle time is closed.
struct ProxyLimits {
    size_t maxClients = 4096;
    DWORD idleTimeoutMs = 60000;
};

// What the proxy serves with: replaced as a whole when the client changes the server or the
// mode. Each request and each tunnel is routed by the state in force when it is taken up.
struct ServingState {
    ServerSettings server;
    std::shared_ptr<const Router> router;
    bool ruleMode = true;
    OwnAddresses own;
    ProxyLimits limits;

    Policy PolicyFor(const NetAddress& destination) const { return router->Decide(destination, ruleMode); }
};

// Whether `destination`, opened under `before`, goes the same way under `after`: the same
// policy, and through the server the same server with the same cipher and password.
bool SameRoute(const ServingState& before, const ServingState& after, const NetAddress& destination);
