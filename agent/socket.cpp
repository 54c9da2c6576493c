#include "agent/socket.h"

#include <ws2tcpip.h>

#include <cstring>

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        Close();
        handle = other.handle;
        other.handle = INVALID_SOCKET;
    }
    return *this;
}

void Socket::Close() {
    if (handle != INVALID_SOCKET) {
        closesocket(handle);
        handle = INVALID_SOCKET;
    }
}

bool SendAll(SOCKET socket, const void* data, size_t length) {
    const char* at = static_cast<const char*>(data);
    while (length > 0) {
        const int chunk = length > 0x40000000 ? 0x40000000 : static_cast<int>(length);
        const int sent = send(socket, at, chunk, 0);
        if (sent <= 0) return false;
        at += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

void SetNoDelay(SOCKET socket) {
    const BOOL on = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

void SetReceiveTimeout(SOCKET socket, DWORD milliseconds) {
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds);
}

namespace {

// Non-blocking connect bounded by a time-out, then back to blocking mode.
bool ConnectOne(const sockaddr* address, int addressLength, unsigned timeoutMs, Socket& result, int& code) {
    Socket socket(::socket(address->sa_family, SOCK_STREAM, IPPROTO_TCP));
    if (!socket.Valid()) {
        code = WSAGetLastError();
        return false;
    }
    u_long nonBlocking = 1;
    ioctlsocket(socket.Get(), FIONBIO, &nonBlocking);
    if (connect(socket.Get(), address, addressLength) != 0) {
        code = WSAGetLastError();
        if (code != WSAEWOULDBLOCK) return false;
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket.Get(), &writable);
        FD_SET(socket.Get(), &failed);
        timeval wait{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
        const int ready = select(0, nullptr, &writable, &failed, &wait);
        if (ready <= 0) {
            code = ready == 0 ? WSAETIMEDOUT : WSAGetLastError();
            return false;
        }
        // A failed attempt shows in the exception set; only then is its code fetched.
        if (FD_ISSET(socket.Get(), &failed)) {
            int soError = 0;
            int size = sizeof soError;
            getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &size);
            code = soError != 0 ? soError : WSAECONNREFUSED;
            return false;
        }
    }
    nonBlocking = 0;
    ioctlsocket(socket.Get(), FIONBIO, &nonBlocking);
    SetNoDelay(socket.Get());
    result = std::move(socket);
    return true;
}

}  // namespace

Socket ConnectTo(const NetAddress& destination, unsigned timeoutMs, std::string& error) {
    int code = 0;
    Socket result;
    if (destination.kind == NetAddress::Kind::IPv4) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(destination.port);
        std::memcpy(&address.sin_addr, destination.ip.data(), 4);
        if (ConnectOne(reinterpret_cast<sockaddr*>(&address), sizeof address, timeoutMs, result, code)) return result;
    } else if (destination.kind == NetAddress::Kind::IPv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(destination.port);
        std::memcpy(&address.sin6_addr, destination.ip.data(), 16);
        if (ConnectOne(reinterpret_cast<sockaddr*>(&address), sizeof address, timeoutMs, result, code)) return result;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(destination.port);
        code = getaddrinfo(destination.host.c_str(), service.c_str(), &hints, &found);
        if (code != 0) {
            error = "cannot resolve " + destination.ToString() + " error " + std::to_string(code);
            return Socket();
        }
        for (addrinfo* entry = found; entry; entry = entry->ai_next) {
            if (ConnectOne(entry->ai_addr, static_cast<int>(entry->ai_addrlen), timeoutMs, result, code)) break;
        }
        freeaddrinfo(found);
        if (result.Valid()) return result;
    }
    error = "cannot connect to " + destination.ToString() + " error " + std::to_string(code);
    return Socket();
}

Socket ListenLoopback(uint16_t port, std::string& error) {
    Socket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!socket.Valid()) {
        error = "socket error " + std::to_string(WSAGetLastError());
        return Socket();
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "bind 127.0.0.1:" + std::to_string(port) + " error " + std::to_string(WSAGetLastError());
        return Socket();
    }
    if (listen(socket.Get(), SOMAXCONN) != 0) {
        error = "listen error " + std::to_string(WSAGetLastError());
        return Socket();
    }
    return socket;
}
