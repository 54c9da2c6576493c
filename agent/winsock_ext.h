#pragma once
#include <winsock2.h>
#include <mswsock.h>

// The Winsock calls that event-driven sockets need beyond the plain API, looked up once at
// run time: ConnectEx (present since Windows XP), and whether a completion that happens at
// once may skip the completion port (a Vista call, and only sound when every TCP provider
// hands out real handles).
struct WinsockExtensions {
    LPFN_CONNECTEX connectEx = nullptr;
    bool skipCompletionOnSuccess = false;
};

// Looked up on the first call; null pointers when Winsock lacks them.
const WinsockExtensions& Extensions();

// Attaches the socket to the port under `key` and, where the system allows it, lets
// operations that complete at once skip the port. True when they do.
bool AttachSocket(HANDLE port, SOCKET socket, ULONG_PTR key, bool& skipsOnSuccess);
