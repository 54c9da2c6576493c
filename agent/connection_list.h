#pragma once
#include <windows.h>

#include <cstddef>

class ClientConnection;

// The open client connections, linked through the connections themselves. Loop thread only.
class ConnectionList {
public:
    void Add(ClientConnection* connection);
    void Remove(ClientConnection* connection);
    size_t Count() const { return count; }
    ClientConnection* First() const { return first; }
    // The one that has been quiet longest at `now`; null when there is none.
    ClientConnection* Quietest(DWORD now) const;

private:
    ClientConnection* first = nullptr;
    size_t count = 0;
};
