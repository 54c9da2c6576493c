#pragma once
#include <winsock2.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// A receive buffer that starts small and grows to its full size once a receive fills it: a
// short connection is spared a large allocation (which costs page mappings under Wine), a
// bulk one soon reads in big bites.
class ReceiveBuffer {
public:
    explicit ReceiveBuffer(size_t largest) : largest(largest) {}

    // One recv into the buffer, giving up what the previous call brought. Returns what recv
    // returns: the bytes received, 0 at the end, below 0 on an error.
    int Receive(SOCKET socket) {
        if (!data || (filled && size < largest)) {
            size = data || largest < kFirstSize ? largest : kFirstSize;
            data.reset(new uint8_t[size]);
        }
        const int received = recv(socket, reinterpret_cast<char*>(data.get()), static_cast<int>(size), 0);
        filled = received == static_cast<int>(size);
        return received;
    }

    const uint8_t* Data() const { return data.get(); }

private:
    static constexpr size_t kFirstSize = 16 * 1024;
    size_t largest;
    size_t size = 0;
    bool filled = false;
    std::unique_ptr<uint8_t[]> data;
};
