#pragma once
#include <winsock2.h>

#include <memory>
#include <string>

#include "agent/net_address.h"
#include "agent/session_context.h"

// The steps a proxied connection shares between HTTP and SOCKS5: reading the client,
// reaching the far side and relaying to it.

// Appends what the client sends next; false at its end or on an error.
bool ReceiveMore(SOCKET client, std::string& buffer);

const char* PolicyName(Policy policy);

// Connects as the policy says; a failure is logged and gives null.
std::unique_ptr<Upstream> OpenForClient(const NetAddress& destination, Policy policy, const ServingState& state,
                                        SessionContext& context);

// Sends `early` (the client's bytes so far, if any) at once, so a destination that speaks
// first is reached without waiting for the client, then relays both ways until the
// connection ends.
void Tunnel(SOCKET client, Upstream& upstream, const std::string& early, const NetAddress& destination,
            SessionContext& context);
