#pragma once
// Pieces the agent's socket tests share: Winsock, a connected loopback pair, and an event loop
// run on its own thread for the duration of a test.
#include <winsock2.h>

#include <functional>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "agent/event_loop.h"
#include "agent/socket.h"

class Winsock {
public:
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

// A listener on a free loopback port.
inline Socket LoopbackListener(sockaddr_in& address, int backlog = 8) {
    Socket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &size);
    listen(listener.Get(), backlog);
    return listener;
}

// A connected pair of loopback sockets.
inline void ConnectedPair(Socket& ours, Socket& theirs) {
    sockaddr_in address;
    Socket listener = LoopbackListener(address, 1);
    theirs = Socket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_EQ(connect(theirs.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ours = Socket(accept(listener.Get(), nullptr, nullptr));
    ASSERT_TRUE(ours.Valid());
}

// An event loop on its own thread. Finish ends it once every loop object is gone, so a test
// that leaks a hold does not finish.
class LoopThread : private EventLoop::Clock {
public:
    LoopThread() {
        std::string error;
        started = loop.Start(*this, error);
        EXPECT_TRUE(started) << error;
    }
    ~LoopThread() { Finish(); }

    EventLoop& Loop() { return loop; }

    // Runs `task` on the loop thread and waits for it.
    void Run(std::function<void()> task) {
        std::promise<void> done;
        loop.Post([&] {
            task();
            done.set_value();
        });
        done.get_future().wait();
    }

    void Finish() {
        if (!started) return;
        started = false;
        loop.Post([this] { loop.Quit(); });
        loop.Join();
    }

private:
    DWORD OnTick(DWORD) override { return INFINITE; }

    EventLoop loop;
    bool started = false;
};
