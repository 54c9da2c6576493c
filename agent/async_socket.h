#pragma once
#include <winsock2.h>

#include <cstddef>
#include <cstdint>

#include "agent/event_loop.h"

// A socket attached to the loop's port, handed from one owner to another.
struct AttachedSocket {
    SOCKET handle = INVALID_SOCKET;
    bool skipsOnSuccess = false;
};

// One stream socket driven by the event loop. A read first waits for readiness with a
// zero-byte receive, so an idle connection holds no buffer, then takes what is there without
// blocking; a write goes out at once as far as it can and the rest waits in an overlapped
// send. Every operation in flight holds the owner. Loop thread only.
class AsyncSocket : private IoTarget {
public:
    // What the owner hears; never after Close.
    class Events {
    public:
        // Something to read: call Receive.
        virtual void OnReadable(AsyncSocket& socket) = 0;
        // The pending write has gone out (ok) or failed.
        virtual void OnWritten(AsyncSocket& socket, bool ok) = 0;
        // A connect has ended: `error` 0 when connected.
        virtual void OnConnected(AsyncSocket& socket, int error) = 0;

    protected:
        ~Events() = default;
    };

    AsyncSocket(LoopObject& owner, Events& events) : owner(owner), events(events) {}
    ~AsyncSocket() { Close(); }
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // Takes a connected socket, not yet attached to the port; false (and closed) when it
    // cannot be served.
    bool Adopt(SOCKET socket);
    // Takes a connected socket from another owner.
    void Adopt(AttachedSocket socket);

    enum class Progress { Done, Pending, Failed };
    // Connects to `address`: Done at once, or Pending until OnConnected, or Failed with the
    // socket error in `error`.
    Progress Connect(const sockaddr* address, int length, int& error);

    enum class Read { Data, Wait, End, Failed };
    // Takes what has arrived, up to `size` bytes, without waiting. Wait: nothing yet, and
    // OnReadable follows when there is.
    Read Receive(uint8_t* buffer, size_t size, size_t& received);

    // Sends all `length` bytes: Done at once, or Pending until OnWritten. The bytes must stay
    // valid until the write ends, closed or not: `lender`, when another object owns them,
    // is held until then. One write at a time.
    Progress Send(const uint8_t* data, size_t length, LoopObject* lender = nullptr);

    void ShutdownSend();
    // Closes the socket; operations in flight end without telling anyone. `reset`: an
    // abortive close, for a connection refused outright.
    void Close(bool reset = false);
    // Hands over a connected socket with nothing in flight.
    AttachedSocket Detach();

    bool Valid() const { return handle != INVALID_SOCKET; }
    bool Writing() const { return writing; }
    bool Connecting() const { return connecting; }

private:
    void OnIoDone(IoRequest& request, DWORD bytes, DWORD error) override;
    Progress SendRest();

    LoopObject& owner;
    Events& events;
    SOCKET handle = INVALID_SOCKET;
    bool skipsOnSuccess = false;
    IoRequest readRequest;
    IoRequest writeRequest;
    IoRequest connectRequest;
    bool waiting = false;
    bool writing = false;
    bool connecting = false;
    const uint8_t* writeData = nullptr;
    size_t writeLeft = 0;
    LoopObject* writeLender = nullptr;
};
