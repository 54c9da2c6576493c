#pragma once
#include <winsock2.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "agent/net_address.h"

// One owned Winsock socket.
class Socket {
public:
    Socket() = default;
    explicit Socket(SOCKET handle) : handle(handle) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : handle(other.handle) { other.handle = INVALID_SOCKET; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    SOCKET Get() const { return handle; }
    bool Valid() const { return handle != INVALID_SOCKET; }
    void Close();
    // Hands the handle over to a new owner.
    SOCKET Release() {
        const SOCKET released = handle;
        handle = INVALID_SOCKET;
        return released;
    }

private:
    SOCKET handle = INVALID_SOCKET;
};

// Sends every byte; false on an error.
bool SendAll(SOCKET socket, const void* data, size_t length);

// The socket address of an IP destination; false for a name.
bool ToSocketAddress(const NetAddress& destination, sockaddr_storage& address, int& length);
// The other way round; false for a family other than IPv4 and IPv6.
bool FromSocketAddress(const sockaddr_storage& address, NetAddress& destination);

// Connects to the destination (a name is resolved here), waiting at most `timeoutMs`.
// On failure `error` is a short text with the socket error code.
Socket ConnectTo(const NetAddress& destination, unsigned timeoutMs, std::string& error);

// A listening socket on 127.0.0.1:port; invalid with `error` on failure.
Socket ListenLoopback(uint16_t port, std::string& error);

void SetNoDelay(SOCKET socket);
