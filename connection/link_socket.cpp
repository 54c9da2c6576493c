#include "connection/link_socket.h"

#include <utility>

LinkSocket::LinkSocket(UniqueSocket owned)
    : socket(std::move(owned)),
      closed(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      arrived(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void LinkSocket::Close() {
    shutdown(socket.Get(), SD_BOTH);
    SetEvent(closed.Get());
}

int LinkSocket::Receive(char* buffer, int size) {
    if (WaitForSingleObject(closed.Get(), 0) != WAIT_TIMEOUT) return -1;
    WSABUF piece{static_cast<ULONG>(size), buffer};
    WSAOVERLAPPED overlapped{};
    overlapped.hEvent = arrived.Get();
    ResetEvent(arrived.Get());
    DWORD got = 0;
    DWORD flags = 0;
    if (WSARecv(socket.Get(), &piece, 1, &got, &flags, &overlapped, nullptr) == 0) return static_cast<int>(got);
    if (WSAGetLastError() != WSA_IO_PENDING) return -1;
    HANDLE waits[] = {arrived.Get(), closed.Get()};
    // The receive was started on this thread, so this thread can cancel it.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
        CancelIo(reinterpret_cast<HANDLE>(socket.Get()));
    // Whatever came before a cancel is still handed over; the next call sees the close.
    if (!WSAGetOverlappedResult(socket.Get(), &overlapped, &got, TRUE, &flags)) return -1;
    return static_cast<int>(got);
}
