// The least a Windows program can do to carry the agent benchmark's small request: one
// client at a time, blocking calls, straight to the origin (no server, no encryption), its
// connection to the origin made ahead while the last answer was on its way, as the agent's
// spare connection to the server is. Under Wine every Winsock call is a round trip to Wine's
// server; this program makes the fewest of them, so its time is the floor for any proxy
// running there.
//
//   winsock_floor.exe LISTEN_PORT ORIGIN_PORT     (both on 127.0.0.1; runs until killed)
#include <winsock2.h>

#include <cstdlib>
#include <utility>

#include "foundation/unique_handle.h"

namespace {

bool ReceiveExactly(SOCKET socket, char* into, int length) {
    while (length > 0) {
        const int got = recv(socket, into, length, 0);
        if (got <= 0) return false;
        into += got;
        length -= got;
    }
    return true;
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    return address;
}

void SetNoDelay(SOCKET socket) {
    const BOOL on = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

UniqueSocket Dial(int port) {
    UniqueSocket made(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    const sockaddr_in origin = Loopback(port);
    if (connect(made.Get(), reinterpret_cast<const sockaddr*>(&origin), sizeof origin) != 0) return UniqueSocket();
    SetNoDelay(made.Get());
    return made;
}

// One SOCKS5 client whose request is for the origin: its request goes out on `origin`,
// the answer comes back until the origin closes, and the client's end is awaited.
void Serve(SOCKET client, SOCKET origin, int originPort, UniqueSocket& next) {
    char buffer[65536];
    if (!ReceiveExactly(client, buffer, 3) || send(client, "\x05\x00", 2, 0) != 2) return;
    if (!ReceiveExactly(client, buffer, 10)) return;  // CONNECT to an IPv4 address
    if (send(client, "\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00", 10, 0) != 10) return;
    int got = recv(client, buffer, sizeof buffer, 0);
    if (got <= 0 || send(origin, buffer, got, 0) != got) return;
    next = Dial(originPort);  // while the origin answers
    while ((got = recv(origin, buffer, sizeof buffer, 0)) > 0)
        if (send(client, buffer, got, 0) != got) return;
    shutdown(client, SD_SEND);
    recv(client, buffer, sizeof buffer, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int listenPort = atoi(argv[1]);
    const int originPort = atoi(argv[2]);
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
    UniqueSocket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    const sockaddr_in address = Loopback(listenPort);
    if (bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.Get(), SOMAXCONN) != 0)
        return 1;
    SetNoDelay(listener.Get());
    UniqueSocket next = Dial(originPort);
    while (true) {
        UniqueSocket origin = std::move(next);
        UniqueSocket client(accept(listener.Get(), nullptr, nullptr));
        if (client && origin) Serve(client.Get(), origin.Get(), originPort, next);
        if (!next) next = Dial(originPort);
    }
}
