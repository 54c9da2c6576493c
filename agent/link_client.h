#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "link/link_frame.h"
#include "agent/socket.h"

// Our end of the agent link: a loopback connection to the client's port.
class LinkClient {
public:
    bool Connect(uint16_t port, std::string& error);

    // One frame, whole, in one send; safe from any thread.
    bool Send(const std::string& payload);

    enum class Event { Frame, Broken, Closed };
    // Blocks until the next frame or the end of the link.
    Event Receive(std::string& payload);

    // Wakes a blocked Receive.
    void Shutdown();

private:
    Socket socket;
    std::mutex sendLock;
    link::FrameReader reader;
};
