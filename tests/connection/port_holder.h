#pragma once
// Takes a run of loopback ports for one test, as other programs would hold them.
#include <winsock2.h>

#include <vector>

class PortHolder {
public:
    // Listens on 127.0.0.1 from `first` for `count` ports. A port another program holds
    // already is just as taken and is skipped.
    PortHolder(int first, int count) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        for (int i = 0; i < count; ++i) {
            SOCKET held = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<u_short>(first + i));
            if (bind(held, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(held, 1) == 0)
                sockets.push_back(held);
            else
                closesocket(held);
        }
    }
    ~PortHolder() {
        for (SOCKET held : sockets) closesocket(held);
        WSACleanup();
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

private:
    std::vector<SOCKET> sockets;
};
