#pragma once
#include <winsock2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "agent/async_socket.h"
#include "agent/event_loop.h"
#include "agent/socket.h"

// The proxy's listening socket, served by a thread of its own that waits in accept and hands
// each connection, ready for the loop, to `accepted` on the loop thread. A plain accept gives
// a socket Wine can cache (one taken with AcceptEx costs an extra round trip to Wine's server
// on every read and write), and readying it here keeps that work off the loop.
class Acceptor {
public:
    // `listener` is bound and listening already.
    Acceptor(Socket listener, std::shared_ptr<LoopMailbox> mailbox, std::function<void(AttachedSocket)> accepted);
    // Closes the listener and waits for the thread.
    ~Acceptor();
    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;

    bool Start();
    // Stops taking connections. Any thread.
    void Close();

private:
    void Run();

    SOCKET listener;
    std::atomic<bool> closed{false};
    std::shared_ptr<LoopMailbox> mailbox;
    std::function<void(AttachedSocket)> accepted;
    std::thread thread;
};
