#pragma once
#include <winsock2.h>

#include <mutex>
#include <set>

// The sockets of live proxy connections, so that stopping can wake every blocked thread.
// A socket is removed before it is closed, so a stop never touches a reused handle.
class SocketRegistry {
public:
    // False when a stop already happened: the caller drops the socket.
    bool Add(SOCKET socket) {
        std::lock_guard<std::mutex> guard(lock);
        if (stopped) return false;
        sockets.insert(socket);
        return true;
    }
    void Remove(SOCKET socket) {
        std::lock_guard<std::mutex> guard(lock);
        sockets.erase(socket);
    }
    void ShutdownAll() {
        std::lock_guard<std::mutex> guard(lock);
        stopped = true;
        for (SOCKET socket : sockets) shutdown(socket, SD_BOTH);
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return sockets.size();
    }

private:
    std::mutex lock;
    std::set<SOCKET> sockets;
    bool stopped = false;
};

// Keeps a socket registered for the scope's lifetime.
class RegisteredSocket {
public:
    RegisteredSocket(SocketRegistry& registry, SOCKET socket) : registry(registry), socket(socket) {
        added = registry.Add(socket);
    }
    ~RegisteredSocket() {
        if (added) registry.Remove(socket);
    }
    RegisteredSocket(const RegisteredSocket&) = delete;
    RegisteredSocket& operator=(const RegisteredSocket&) = delete;
    bool Added() const { return added; }

private:
    SocketRegistry& registry;
    SOCKET socket;
    bool added;
};
