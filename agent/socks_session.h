#pragma once
#include <winsock2.h>

#include <string>

#include "agent/session_context.h"

// Serves a SOCKS5 client whose first bytes are in `buffer`: the greeting, the CONNECT
// request, then the tunnel.
void ServeSocks(SOCKET client, std::string& buffer, const ServingState& state, SessionContext& context);
