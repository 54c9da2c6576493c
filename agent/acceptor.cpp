#include "agent/acceptor.h"

#include <system_error>

Acceptor::Acceptor(Socket listening, std::shared_ptr<LoopMailbox> loopMailbox,
                   std::function<void(AttachedSocket)> onAccepted)
    : listener(listening.Release()),
      mailbox(std::move(loopMailbox)),
      accepted(std::move(onAccepted)) {}

Acceptor::~Acceptor() {
    Close();
    if (thread.joinable()) thread.join();
}

void Acceptor::Close() {
    // Closing the listener wakes the blocked accept.
    if (!closed.exchange(true)) closesocket(listener);
}

bool Acceptor::Start() {
    try {
        thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Acceptor::Run() {
    while (!closed) {
        const SOCKET socket = accept(listener, nullptr, nullptr);
        if (socket == INVALID_SOCKET) {
            if (closed) break;
            // Out of sockets or memory for now: the loop goes on once some are given back.
            Sleep(100);
            continue;
        }
        AttachedSocket prepared;
        if (!PrepareSocket(*mailbox, socket, prepared)) continue;
        auto inTransit = std::make_shared<PreparedSocket>(prepared);
        mailbox->Post([this, inTransit] { accepted(inTransit->Take()); });
    }
}
