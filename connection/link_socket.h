#pragma once
#include <winsock2.h>

#include "foundation/unique_handle.h"

// A socket of the agent link, shared by the endpoint and every call that uses it. Close,
// from any thread, shuts the connection down and wakes a Receive waiting on it; the
// handle itself is closed when the last owner lets go, so a call never finds its handle
// value given to another socket meanwhile. (A shutdown alone does not wake a blocked
// receive everywhere: Wine's does not.)
class LinkSocket {
public:
    explicit LinkSocket(UniqueSocket socket);
    ~LinkSocket() = default;
    LinkSocket(const LinkSocket&) = delete;
    LinkSocket& operator=(const LinkSocket&) = delete;

    SOCKET Get() const { return socket.Get(); }

    // Any thread: shuts the connection down and wakes the receive.
    void Close();

    // Waits for bytes: how many came, 0 when the other end closed, -1 on an error or once
    // Close was called. One receiving thread at a time.
    int Receive(char* buffer, int size);

private:
    UniqueSocket socket;
    UniqueKernelHandle closed;   // set by Close
    UniqueKernelHandle arrived;  // the receive's completion
};
