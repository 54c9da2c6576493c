#pragma once
#include <winsock2.h>

#include <cstddef>
#include <cstdint>

#include "agent/buffer_pool.h"
#include "agent/event_loop.h"

// A socket attached to the loop's port, handed from one owner to another.
struct AttachedSocket {
    SOCKET handle = INVALID_SOCKET;
    bool skipsOnSuccess = false;
};

// Readies a connected socket for an AsyncSocket: attached to the loop's port, no delay. Any
// thread, so that this costs the loop nothing. False (and closed) on failure.
bool PrepareSocket(LoopMailbox& mailbox, SOCKET socket, AttachedSocket& prepared);

// A prepared socket in transit to the loop thread: closed should it never arrive.
class PreparedSocket {
public:
    explicit PreparedSocket(AttachedSocket socket) : socket(socket) {}
    ~PreparedSocket() {
        if (socket.handle != INVALID_SOCKET) closesocket(socket.handle);
    }
    PreparedSocket(const PreparedSocket&) = delete;
    PreparedSocket& operator=(const PreparedSocket&) = delete;
    AttachedSocket Take() {
        const AttachedSocket taken = socket;
        socket.handle = INVALID_SOCKET;
        return taken;
    }

private:
    AttachedSocket socket;
};

// One stream socket driven by the event loop with overlapped reads and writes: each completes
// at once when it can, else through the port. A read lands in a buffer of the socket's own,
// sized to the stream's pace; once the peer has been quiet for a while the buffer goes back
// to the pool and the socket waits for readiness with a zero-byte read, so an idle
// connection holds none. Every operation in flight holds the owner. Loop thread only.
class AsyncSocket : private IoTarget {
public:
    // What the owner hears; never after Close.
    class Events {
    public:
        // What Receive waited for has come: call it again.
        virtual void OnReadable(AsyncSocket& socket) = 0;
        // The pending write has gone out (ok) or failed.
        virtual void OnWritten(AsyncSocket& socket, bool ok) = 0;
        // A connect has ended: `error` 0 when connected.
        virtual void OnConnected(AsyncSocket& socket, int error) = 0;

    protected:
        ~Events() = default;
    };

    AsyncSocket(LoopObject& owner, Events& events, BufferPool& buffers)
        : owner(owner), events(events), buffers(buffers) {}
    ~AsyncSocket() { Close(); }
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // Takes a connected socket, not yet attached to the port; false (and closed) when it
    // cannot be served.
    bool Adopt(SOCKET socket);
    // Takes a prepared socket.
    void Adopt(AttachedSocket socket);

    enum class Progress { Done, Pending, Failed };
    // Connects to `address`: Done at once, or Pending until OnConnected, or Failed with the
    // socket error in `error`.
    Progress Connect(const sockaddr* address, int length, int& error);

    enum class Read { Data, Wait, End, Failed };
    // What has arrived, in the socket's buffer: `data` stays valid until the next call. Wait:
    // nothing yet, and OnReadable follows.
    Read Receive(const uint8_t*& data, size_t& length);
    // The same into the caller's memory, which must stay valid until the read has ended (the
    // next call after Wait returns what landed in it). Never quietened.
    Read ReceiveInto(uint8_t* buffer, size_t size, size_t& received);
    // The peer has been quiet: a read waiting in the socket's buffer gives it back and waits
    // for readiness instead. Nothing happens while a write or connect is in flight.
    void Quieten();

    // Sends all `length` bytes: Done at once, or Pending until OnWritten. The bytes must stay
    // valid until the write ends, closed or not: `lender`, when another object owns them,
    // is held until then. One write at a time.
    Progress Send(const uint8_t* data, size_t length, LoopObject* lender = nullptr);

    void ShutdownSend();
    // Closes the socket; operations in flight end without telling anyone. `reset`: an
    // abortive close, for a connection refused outright.
    void Close(bool reset = false);

    bool Valid() const { return handle != INVALID_SOCKET; }
    bool Writing() const { return writing; }
    // When bytes last came from the peer (or the socket was taken on), whether or not the
    // owner has read them yet: a slow stream is alive while this moves.
    DWORD LastArrival() const { return lastArrival; }

private:
    enum class ReadState { Idle, Reading, Landed, Waiting };

    void OnIoDone(IoRequest& request, DWORD bytes, DWORD error) override;
    // Posts a read into `into`; Landed when it completed at once.
    Read PostRead(uint8_t* into, size_t size, size_t& received);
    // Posts a zero-byte read that only waits for readiness.
    void WaitForReadiness();
    Read TakeLanded(size_t& received);
    Progress SendRest();

    LoopObject& owner;
    Events& events;
    BufferPool& buffers;
    SOCKET handle = INVALID_SOCKET;
    bool skipsOnSuccess = false;
    IoRequest readRequest;
    IoRequest writeRequest;
    IoRequest connectRequest;

    ReadState readState = ReadState::Idle;
    PooledBuffer buffer;          // the socket's own read buffer, while reads use it
    bool wantLarge = false;       // the last read filled its buffer
    uint8_t* readInto = nullptr;  // where the read in flight lands
    bool quietening = false;      // the read in flight is being cancelled to give its buffer back
    DWORD landedBytes = 0;
    DWORD landedError = 0;
    DWORD lastArrival = 0;

    bool writing = false;
    bool connecting = false;
    const uint8_t* writeData = nullptr;
    size_t writeLeft = 0;
    LoopObject* writeLender = nullptr;
};
