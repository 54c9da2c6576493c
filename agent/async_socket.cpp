#include "agent/async_socket.h"

#include <algorithm>

#include "agent/socket.h"
#include "agent/winsock_ext.h"

namespace {

constexpr size_t kLargestCall = 1 << 30;

// Reads and writes never block: a read that finds nothing arms a readiness wait instead.
bool MakeNonBlocking(SOCKET socket) {
    u_long nonBlocking = 1;
    return ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

}  // namespace

bool AsyncSocket::Adopt(SOCKET socket) {
    Close();
    handle = socket;
    if (!owner.Loop().Attach(socket, skipsOnSuccess) || !MakeNonBlocking(socket)) {
        Close(true);
        return false;
    }
    SetNoDelay(socket);
    return true;
}

void AsyncSocket::Adopt(AttachedSocket socket) {
    Close();
    handle = socket.handle;
    skipsOnSuccess = socket.skipsOnSuccess;
}

AsyncSocket::Progress AsyncSocket::Connect(const sockaddr* address, int length, int& error) {
    Close();
    const LPFN_CONNECTEX connectEx = Extensions().connectEx;
    const SOCKET socket = WSASocketW(address->sa_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (socket == INVALID_SOCKET || !connectEx) {
        error = socket == INVALID_SOCKET ? WSAGetLastError() : WSAEOPNOTSUPP;
        if (socket != INVALID_SOCKET) closesocket(socket);
        return Progress::Failed;
    }
    // ConnectEx wants a bound socket.
    sockaddr_storage any{};
    any.ss_family = address->sa_family;
    const int anyLength = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (bind(socket, reinterpret_cast<sockaddr*>(&any), anyLength) != 0) {
        error = WSAGetLastError();
        closesocket(socket);
        return Progress::Failed;
    }
    if (!Adopt(socket)) {
        error = WSAENOBUFS;
        return Progress::Failed;
    }
    connectRequest.overlapped = OVERLAPPED{};
    connectRequest.target = this;
    if (connectEx(handle, address, length, nullptr, 0, nullptr, &connectRequest.overlapped)) {
        if (skipsOnSuccess) {
            setsockopt(handle, SOL_SOCKET, SO_UPDATE_CONNECT_CONTEXT, nullptr, 0);
            return Progress::Done;
        }
    } else if (WSAGetLastError() != WSA_IO_PENDING) {
        error = WSAGetLastError();
        Close();
        return Progress::Failed;
    }
    connecting = true;
    owner.Hold();
    return Progress::Pending;
}

AsyncSocket::Read AsyncSocket::Receive(uint8_t* buffer, size_t size, size_t& received) {
    received = 0;
    if (waiting) return Read::Wait;
    if (handle == INVALID_SOCKET) return Read::Failed;
    while (true) {
        const int got = recv(handle, reinterpret_cast<char*>(buffer), static_cast<int>(std::min(size, kLargestCall)), 0);
        if (got > 0) {
            received = static_cast<size_t>(got);
            return Read::Data;
        }
        if (got == 0) return Read::End;
        if (WSAGetLastError() != WSAEWOULDBLOCK) return Read::Failed;
        // Nothing there yet: wait for readiness without tying up a buffer.
        readRequest.overlapped = OVERLAPPED{};
        readRequest.target = this;
        WSABUF none{0, nullptr};
        DWORD bytes = 0;
        DWORD flags = 0;
        if (WSARecv(handle, &none, 1, &bytes, &flags, &readRequest.overlapped, nullptr) == 0) {
            if (skipsOnSuccess) continue;  // ready already
        } else if (WSAGetLastError() != WSA_IO_PENDING) {
            return Read::Failed;
        }
        waiting = true;
        owner.Hold();
        return Read::Wait;
    }
}

AsyncSocket::Progress AsyncSocket::Send(const uint8_t* data, size_t length, LoopObject* lender) {
    if (handle == INVALID_SOCKET || writing) return Progress::Failed;
    while (length > 0) {
        const int sent = send(handle, reinterpret_cast<const char*>(data), static_cast<int>(std::min(length, kLargestCall)), 0);
        if (sent > 0) {
            data += sent;
            length -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && WSAGetLastError() == WSAEWOULDBLOCK) break;
        return Progress::Failed;
    }
    if (length == 0) return Progress::Done;
    writeData = data;
    writeLeft = length;
    const Progress progress = SendRest();
    if (progress == Progress::Pending && lender) {
        writeLender = lender;
        lender->Hold();
    }
    return progress;
}

AsyncSocket::Progress AsyncSocket::SendRest() {
    while (true) {
        writeRequest.overlapped = OVERLAPPED{};
        writeRequest.target = this;
        WSABUF piece{static_cast<ULONG>(std::min(writeLeft, kLargestCall)), reinterpret_cast<char*>(const_cast<uint8_t*>(writeData))};
        DWORD sent = 0;
        if (WSASend(handle, &piece, 1, &sent, 0, &writeRequest.overlapped, nullptr) == 0) {
            if (skipsOnSuccess) {
                if (sent == 0) return Progress::Failed;
                writeData += sent;
                writeLeft -= sent;
                if (writeLeft == 0) return Progress::Done;
                continue;
            }
        } else if (WSAGetLastError() != WSA_IO_PENDING) {
            return Progress::Failed;
        }
        writing = true;
        owner.Hold();
        return Progress::Pending;
    }
}

void AsyncSocket::OnIoDone(IoRequest& request, DWORD bytes, DWORD error) {
    if (&request == &readRequest) {
        waiting = false;
        if (Valid()) events.OnReadable(*this);
    } else if (&request == &writeRequest) {
        writing = false;
        LoopObject* lender = writeLender;
        writeLender = nullptr;
        if (Valid()) {
            Progress progress = error == 0 && bytes > 0 ? Progress::Done : Progress::Failed;
            if (progress == Progress::Done && bytes < writeLeft) {
                // Part of it went: send the rest.
                writeData += bytes;
                writeLeft -= bytes;
                progress = SendRest();
            }
            if (progress == Progress::Pending) {
                writeLender = lender;  // still lent
                lender = nullptr;
            } else {
                events.OnWritten(*this, progress == Progress::Done);
            }
        }
        if (lender) lender->Release();
    } else if (&request == &connectRequest) {
        connecting = false;
        if (Valid()) {
            if (error == 0) setsockopt(handle, SOL_SOCKET, SO_UPDATE_CONNECT_CONTEXT, nullptr, 0);
            events.OnConnected(*this, static_cast<int>(error));
        }
    }
    owner.Release();
}

void AsyncSocket::ShutdownSend() {
    if (handle != INVALID_SOCKET) shutdown(handle, SD_SEND);
}

void AsyncSocket::Close(bool reset) {
    if (handle == INVALID_SOCKET) return;
    if (reset) {
        const linger abortive{1, 0};
        setsockopt(handle, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
    }
    // Only operations issued by this thread can be cancelled, and all of them are: without
    // this, Wine keeps them waiting until the peer acts.
    if (waiting || writing || connecting) CancelIo(reinterpret_cast<HANDLE>(handle));
    closesocket(handle);
    handle = INVALID_SOCKET;
}

AttachedSocket AsyncSocket::Detach() {
    AttachedSocket detached{handle, skipsOnSuccess};
    handle = INVALID_SOCKET;
    return detached;
}
