#pragma once
#include <winsock2.h>

#include "agent/event_loop.h"
#include "agent/socket.h"

// The proxy's listening socket with a few AcceptEx requests always waiting, so a connection is
// taken on the loop thread as soon as it arrives, with no thread of its own. Loop thread only.
class Acceptor : public LoopObject, private IoTarget {
public:
    class Events {
    public:
        // A new connection, handed over: the owner serves it or closes it.
        virtual void OnAccepted(SOCKET socket) = 0;

    protected:
        ~Events() = default;
    };

    // `listener` is bound and listening already.
    Acceptor(EventLoop& loop, Events& events, Socket listener);

    // Attaches the listener and fills the empty request slots; false when none could be
    // posted. Called again after a shortage of sockets.
    bool Arm();
    // Closes the listener; the waiting requests end and the object with them.
    void Close();

private:
    static constexpr int kSlots = 16;
    // Room for the two addresses AcceptEx writes, each with 16 bytes to spare.
    static constexpr DWORD kAddressRoom = sizeof(sockaddr_in6) + 16;

    struct Slot {
        IoRequest request;
        SOCKET socket = INVALID_SOCKET;
        bool waiting = false;
        char addresses[2 * kAddressRoom];
    };

    // Posts AcceptEx on an empty slot; connections taken at once are handed on here.
    bool Post(Slot& slot);
    void Accepted(Slot& slot);
    void OnIoDone(IoRequest& request, DWORD bytes, DWORD error) override;

    Events& events;
    Socket listener;
    bool attached = false;
    bool skipsOnSuccess = false;
    bool closed = false;
    Slot slots[kSlots];
};
