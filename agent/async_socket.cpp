#include "agent/async_socket.h"

#include <algorithm>

#include "agent/socket.h"
#include "agent/winsock_ext.h"

namespace {
// WSABUF lengths are 32-bit, so one call carries 1 GiB at most. A 2.5 GiB send goes out as pieces
// of 1, 1 and 0.5 GiB.
constexpr size_t kLargestCall = 1 << 30;
}  // namespace

bool PrepareSocket(LoopMailbox& mailbox, SOCKET socket, AttachedSocket& prepared) {
    bool skips = false;
    if (!mailbox.Attach(socket, skips)) {
        // Lingering for zero seconds makes closesocket reset the connection instead of ending it
        // in order.
        const linger abortive{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
        closesocket(socket);
        return false;
    }
    SetNoDelay(socket);
    prepared = AttachedSocket{socket, skips};
    return true;
}

bool AsyncSocket::Adopt(SOCKET socket) {
    AttachedSocket prepared;
    // The new socket is readied before the old one is given up: on failure the new one is closed
    // and the one in use stays.
    if (!PrepareSocket(*owner.Loop().Mailbox(), socket, prepared)) return false;
    Adopt(prepared);
    return true;
}

void AsyncSocket::Adopt(AttachedSocket socket) {
    Close();
    handle = socket.handle;
    skipsOnSuccess = socket.skipsOnSuccess;
    readState = ReadState::Idle;
    lastArrival = GetTickCount();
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
    // With the rest zero, the system picks the local address and port; only the family has to
    // match the target's.
    any.ss_family = address->sa_family;
    const int anyLength = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (bind(socket, reinterpret_cast<sockaddr*>(&any), anyLength) != 0) {
        error = WSAGetLastError();
        closesocket(socket);
        return Progress::Failed;
    }
    // PrepareSocket has closed the socket already when this fails, so it must not be closed again
    // here.
    if (!Adopt(socket)) {
        error = WSAENOBUFS;
        return Progress::Failed;
    }
    connectRequest.overlapped = OVERLAPPED{};
    connectRequest.target = this;
    if (connectEx(handle, address, length, nullptr, 0, nullptr, &connectRequest.overlapped)) {
        if (skipsOnSuccess) {
            // A socket connected by ConnectEx lacks its normal context until this is set; shutdown
            // and getpeername fail on it without it.
            setsockopt(handle, SOL_SOCKET, SO_UPDATE_CONNECT_CONTEXT, nullptr, 0);
            return Progress::Done;
        }
    } else if (WSAGetLastError() != WSA_IO_PENDING) {
        error = WSAGetLastError();
        Close();
        return Progress::Failed;
    }
    connecting = true;
    // Keeps the owner, and with it this socket and its request, alive until the completion
    // arrives. The Release at the end of OnIoDone pairs with it.
    owner.Hold();
    return Progress::Pending;
}

// Idle posts a read, Landed hands over what an earlier one brought, and in the other two states a
// read is still out, so the answer is Wait.
AsyncSocket::Read AsyncSocket::Receive(const uint8_t*& data, size_t& length) {
    length = 0;
    if (readState == ReadState::Idle) {
        if (!buffer) buffer = buffers.Take(wantLarge);
        const Read read = PostRead(buffer.Data(), buffer.Size(), length);
        if (read == Read::Data) wantLarge = length == buffer.Size();
        data = buffer.Data();
        return read;
    }
    if (readState != ReadState::Landed) return Read::Wait;
    const Read read = TakeLanded(length);
    if (read == Read::Data) wantLarge = length == buffer.Size();
    data = buffer.Data();
    return read;
}

// The socket's own buffer isn't needed here and goes back first. When a read has landed, its bytes
// are in the memory given to the call that posted it, and `into` is not used.
AsyncSocket::Read AsyncSocket::ReceiveInto(uint8_t* into, size_t size, size_t& received) {
    received = 0;
    if (readState == ReadState::Idle) {
        buffer.Return();
        return PostRead(into, size, received);
    }
    if (readState != ReadState::Landed) return Read::Wait;
    return TakeLanded(received);
}

AsyncSocket::Read AsyncSocket::TakeLanded(size_t& received) {
    readState = ReadState::Idle;
    if (landedError != 0) return Read::Failed;
    received = landedBytes;
    // Zero bytes without an error is how a stream reports that the peer has finished sending.
    return landedBytes > 0 ? Read::Data : Read::End;
}

AsyncSocket::Read AsyncSocket::PostRead(uint8_t* into, size_t size, size_t& received) {
    if (handle == INVALID_SOCKET) return Read::Failed;
    readRequest.overlapped = OVERLAPPED{};
    readRequest.target = this;
    WSABUF piece{static_cast<ULONG>(std::min(size, kLargestCall)), reinterpret_cast<char*>(into)};
    DWORD bytes = 0;
    DWORD flags = 0;
    if (WSARecv(handle, &piece, 1, &bytes, &flags, &readRequest.overlapped, nullptr) == 0) {
        if (skipsOnSuccess) {
            if (bytes > 0) lastArrival = GetTickCount();
            received = bytes;
            return bytes > 0 ? Read::Data : Read::End;
        }
    } else if (WSAGetLastError() != WSA_IO_PENDING) {
        return Read::Failed;
    }
    readInto = into;
    readState = ReadState::Reading;
    owner.Hold();
    return Read::Wait;
}

void AsyncSocket::WaitForReadiness() {
    readRequest.overlapped = OVERLAPPED{};
    readRequest.target = this;
    WSABUF none{0, nullptr};
    DWORD bytes = 0;
    DWORD flags = 0;
    if (WSARecv(handle, &none, 1, &bytes, &flags, &readRequest.overlapped, nullptr) == 0) {
        // Ready already: the owner reads at once.
        if (skipsOnSuccess) {
            lastArrival = GetTickCount();
            events.OnReadable(*this);
            return;
        }
    } else if (WSAGetLastError() != WSA_IO_PENDING) {
        landedBytes = 0;
        landedError = static_cast<DWORD>(WSAGetLastError());
        readState = ReadState::Landed;
        events.OnReadable(*this);
        return;
    }
    readInto = nullptr;
    readState = ReadState::Waiting;
    owner.Hold();
}

void AsyncSocket::Quieten() {
    // CancelIo hits everything this thread has in flight on the handle, so a pending write or
    // connect rules it out. The `readInto` test leaves reads into the caller's memory alone.
    if (readState != ReadState::Reading || readInto != buffer.Data() || quietening || writing || connecting) return;
    // Only operations this thread issued can be cancelled, and the read is the only one.
    quietening = true;
    CancelIo(reinterpret_cast<HANDLE>(handle));
}

AsyncSocket::Progress AsyncSocket::Send(const uint8_t* data, size_t length, LoopObject* lender) {
    if (handle == INVALID_SOCKET || writing) return Progress::Failed;
    if (length == 0) return Progress::Done;
    writeData = data;
    writeLeft = length;
    const Progress progress = SendRest();
    // The lender is held only for a pending write; one that ends within the call no longer needs
    // the bytes.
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
        WSABUF piece{static_cast<ULONG>(std::min(writeLeft, kLargestCall)),
                     reinterpret_cast<char*>(const_cast<uint8_t*>(writeData))};
        DWORD sent = 0;
        if (WSASend(handle, &piece, 1, &sent, 0, &writeRequest.overlapped, nullptr) == 0) {
            if (skipsOnSuccess) {
                // Counting this as progress would repeat the same call for ever.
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
        const bool wasWaiting = readState == ReadState::Waiting;
        const bool wasQuietening = quietening;
        quietening = false;
        if (bytes > 0 || (wasWaiting && error == 0)) lastArrival = GetTickCount();
        if (wasWaiting) {
            readState = ReadState::Idle;  // ready: the owner's next Receive reads
        } else if (wasQuietening && bytes == 0 && (error == ERROR_OPERATION_ABORTED || error == 0)) {
            readState = ReadState::Idle;
        } else {
            readState = ReadState::Landed;
            landedBytes = bytes;
            landedError = error;
        }
        if (Valid()) {
            if (wasQuietening && readState == ReadState::Idle) {
                // The buffer goes back; readiness is waited for without one.
                buffer.Return();
                wantLarge = false;
                WaitForReadiness();
            } else {
                events.OnReadable(*this);
            }
        }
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
    if (readState == ReadState::Reading || readState == ReadState::Waiting || writing || connecting)
        CancelIo(reinterpret_cast<HANDLE>(handle));
    closesocket(handle);
    handle = INVALID_SOCKET;
}
