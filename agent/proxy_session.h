#pragma once
#include "agent/session_context.h"
#include "agent/socket.h"

// Serves one accepted connection: HTTP proxy or SOCKS5, told apart by the first byte.
void ServeClient(Socket client, SessionContext& context);
