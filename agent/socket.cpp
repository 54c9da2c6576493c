/*
 * Opens, listens on and writes to TCP sockets, and converts between NetAddress and Winsock address
 * structures. ConnectTo uses an IP destination as it is and looks a name up first; both ways lead
 * through ConnectOne, which hands back a blocking socket. A new socket is held by a Socket from
 * its creation, so an early return closes it and success moves it to the caller. Failed connects
 * and listens give an invalid Socket and a text with the numeric code. Winsock must be started
 * before any of this runs.
 */
#include "agent/socket.h"

#include <ws2tcpip.h>

#include <cstring>

// Closes the socket held so far, then leaves the other object invalid so that exactly one owner
// closes the handle. Without the self check, Close would end the very socket being kept.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        Close();
        handle = other.handle;
        other.handle = INVALID_SOCKET;
    }
    return *this;
}

// Resetting the handle makes a second call, or the destructor after an explicit Close, do nothing;
// Windows may already have given the old number to another socket.
void Socket::Close() {
    if (handle != INVALID_SOCKET) {
        closesocket(handle);
        handle = INVALID_SOCKET;
    }
}

// On false, part of the data may already have gone out, so the caller cannot simply send it again.
// A length of 0 succeeds without a send.
bool SendAll(SOCKET socket, const void* data, size_t length) {
    const char* at = static_cast<const char*>(data);
    while (length > 0) {
        // The length parameter of send is an int, so a larger buffer goes out in pieces of at most
        // 0x40000000 bytes (1 GiB).
        const int chunk = length > 0x40000000 ? 0x40000000 : static_cast<int>(length);
        const int sent = send(socket, at, chunk, 0);
        if (sent <= 0) return false;
        // One send may take less than it was offered: after 600 of 1000 bytes, the next round
        // starts at byte 600 with 400 left.
        at += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

void SetNoDelay(SOCKET socket) {
    const BOOL on = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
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
        // This code means the connect is under way; any other is a final failure.
        if (code != WSAEWOULDBLOCK) return false;
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket.Get(), &writable);
        FD_SET(socket.Get(), &failed);
        // 2500 ms becomes 2 seconds and 500000 microseconds.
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
            // A failure never leaves with code 0, which would read as success in the error text.
            code = soError != 0 ? soError : WSAECONNREFUSED;
            return false;
        }
    }
    // SendAll takes any failed send as an error, so a socket left non-blocking would break off as
    // soon as its send buffer filled.
    nonBlocking = 0;
    ioctlsocket(socket.Get(), FIONBIO, &nonBlocking);
    SetNoDelay(socket.Get());
    result = std::move(socket);
    return true;
}

}  // namespace

bool ToSocketAddress(const NetAddress& destination, sockaddr_storage& address, int& length) {
    address = sockaddr_storage{};
    if (destination.kind == NetAddress::Kind::IPv4) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(destination.port);
        // The ip bytes are already in network order and are copied as they stand; only the port
        // needs htons.
        std::memcpy(&v4->sin_addr, destination.ip.data(), 4);
        length = sizeof(sockaddr_in);
        return true;
    }
    if (destination.kind == NetAddress::Kind::IPv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(destination.port);
        std::memcpy(&v6->sin6_addr, destination.ip.data(), 16);
        length = sizeof(sockaddr_in6);
        return true;
    }
    // A name has to be resolved first; ConnectTo takes this false as its cue to call getaddrinfo.
    return false;
}

bool FromSocketAddress(const sockaddr_storage& address, NetAddress& destination) {
    char text[INET6_ADDRSTRLEN] = {};
    DWORD size = sizeof text;
    const int length = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (address.ss_family != AF_INET && address.ss_family != AF_INET6) return false;
    NetAddress result;
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        result.kind = NetAddress::Kind::IPv4;
        result.port = ntohs(v4->sin_port);
        std::memcpy(result.ip.data(), &v4->sin_addr, 4);
    } else {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        result.kind = NetAddress::Kind::IPv6;
        result.port = ntohs(v6->sin6_port);
        std::memcpy(result.ip.data(), &v6->sin6_addr, 16);
    }
    // The text form without the port, for logs.
    sockaddr_storage bare = address;
    // The port lies at the same offset in sockaddr_in and sockaddr_in6, so this clears it for both
    // families; a port of 0 is left out of the text.
    reinterpret_cast<sockaddr_in*>(&bare)->sin_port = 0;
    // If the conversion fails, the call still succeeds: kind, port and ip are already filled in,
    // and only the text is lacking.
    if (WSAAddressToStringA(reinterpret_cast<sockaddr*>(&bare), length, nullptr, text, &size) == 0) result.host = text;
    destination = result;
    return true;
}

Socket ConnectTo(const NetAddress& destination, unsigned timeoutMs, std::string& error) {
    int code = 0;
    Socket result;
    sockaddr_storage address;
    int length = 0;
    if (ToSocketAddress(destination, address, length)) {
        if (ConnectOne(reinterpret_cast<sockaddr*>(&address), length, timeoutMs, result, code)) return result;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(destination.port);
        // The port goes in as the service, so each address found already carries it.
        code = getaddrinfo(destination.host.c_str(), service.c_str(), &hints, &found);
        if (code != 0) {
            error = "cannot resolve " + destination.ToString() + " error " + std::to_string(code);
            return Socket();
        }
        // The first address that connects wins; if none does, `code` is that of the last one
        // tried.
        for (addrinfo* entry = found; entry; entry = entry->ai_next) {
            if (ConnectOne(entry->ai_addr, static_cast<int>(entry->ai_addrlen), timeoutMs, result, code)) break;
        }
        // Freed before the result is looked at, so success and failure both release the list.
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
    // Bound to loopback, the listener can be reached only from this machine.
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
