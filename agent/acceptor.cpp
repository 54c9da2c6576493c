#include "agent/acceptor.h"

#include <cstddef>

#include "agent/winsock_ext.h"

Acceptor::Acceptor(EventLoop& owner, Events& listenerEvents, Socket listening)
    : LoopObject(owner), events(listenerEvents), listener(std::move(listening)) {
    for (Slot& slot : slots) slot.request.target = this;
}

bool Acceptor::Arm() {
    if (closed || !Extensions().acceptEx) return false;
    if (!attached) {
        if (!loop.Attach(listener.Get(), skipsOnSuccess)) return false;
        attached = true;
    }
    bool any = false;
    for (Slot& slot : slots)
        if (slot.waiting || Post(slot)) any = true;
    return any;
}

bool Acceptor::Post(Slot& slot) {
    while (true) {
        slot.socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
        if (slot.socket == INVALID_SOCKET) return false;
        slot.request.overlapped = OVERLAPPED{};
        DWORD bytes = 0;
        if (Extensions().acceptEx(listener.Get(), slot.socket, slot.addresses, 0, kAddressRoom, kAddressRoom, &bytes,
                                  &slot.request.overlapped)) {
            if (skipsOnSuccess) {
                Accepted(slot);
                continue;
            }
        } else if (WSAGetLastError() != ERROR_IO_PENDING) {
            closesocket(slot.socket);
            slot.socket = INVALID_SOCKET;
            return false;
        }
        slot.waiting = true;
        Hold();
        return true;
    }
}

void Acceptor::Accepted(Slot& slot) {
    SOCKET socket = slot.socket;
    slot.socket = INVALID_SOCKET;
    const SOCKET listening = listener.Get();
    setsockopt(socket, SOL_SOCKET, SO_UPDATE_ACCEPT_CONTEXT, reinterpret_cast<const char*>(&listening),
               sizeof listening);
    events.OnAccepted(socket);
}

void Acceptor::OnIoDone(IoRequest& request, DWORD, DWORD error) {
    Slot& slot = *reinterpret_cast<Slot*>(reinterpret_cast<char*>(&request) - offsetof(Slot, request));
    slot.waiting = false;
    if (error == 0 && !closed) {
        Accepted(slot);
    } else if (slot.socket != INVALID_SOCKET) {
        // A client that gave up before it was taken, or the listener closing.
        closesocket(slot.socket);
        slot.socket = INVALID_SOCKET;
    }
    if (!closed) Post(slot);
    Release();
}

void Acceptor::Close() {
    if (closed) return;
    closed = true;
    if (listener.Valid()) {
        CancelIo(reinterpret_cast<HANDLE>(listener.Get()));
        listener.Close();
    }
    Release();
}
