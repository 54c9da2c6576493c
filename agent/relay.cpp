/*
 * Relays a tunnel with two loops: the calling thread copies client to upstream while a pool worker
 * runs `back` for the other way. A loop that fails aborts the upstream and shuts the client down,
 * so that the other does not go on with half a connection. The call returns only when both have
 * ended, or at once if the pool has no thread.
 */
#include "agent/relay.h"

#include <atomic>

#include "agent/receive_buffer.h"

namespace {
constexpr size_t kClientBufferSize = 256 * 1024;
}

void RelayTunnel(SOCKET client, Upstream& upstream, AgentLog& log, const std::string& label, WorkerPool& pool,
                 bool earlySent, const std::function<void()>& afterFirstSend) {
    auto back = [client, &upstream, &log, &label] {
        while (true) {
            const uint8_t* data = nullptr;
            size_t length = 0;
            const Upstream::Read read = upstream.Receive(data, length);
            if (read == Upstream::Read::Data) {
                if (!SendAll(client, data, length)) {
                    upstream.Abort();
                    shutdown(client, SD_BOTH);
                    return;
                }
                continue;
            }
            if (read == Upstream::Read::Forged) log.Write(label + ": server data failed authentication, closed");
            if (read == Upstream::Read::End) {
                shutdown(client, SD_SEND);
            } else {
                upstream.Abort();
                shutdown(client, SD_BOTH);
            }
            return;
        }
    };
    Completion backDone;
    std::atomic<bool> backEnded{false};
    // The worker uses this function's locals by reference, so once it has started, each way out
    // must pass the wait on backDone.
    if (!pool.Run([&] {
            back();
            backEnded = true;
            backDone.Signal();
        })) {
        log.Write(label + ": no thread for the relay");
        return;
    }
    ReceiveBuffer buffer(kClientBufferSize);
    bool sentAny = earlySent;
    if (earlySent) afterFirstSend();
    while (true) {
        const int received = buffer.Receive(client);
        // Zero means the client has finished sending; the server may still be answering, so only
        // the sending half is closed.
        if (received == 0) {
            // Once the way back has ended, closing the socket tells the server as much.
            if (!backEnded) upstream.ShutdownSend();
            break;
        }
        if (received < 0 || !upstream.Send(buffer.Data(), static_cast<size_t>(received))) {
            upstream.Abort();
            shutdown(client, SD_BOTH);
            break;
        }
        if (!sentAny) {
            sentAny = true;
            afterFirstSend();
        }
    }
    backDone.Wait();
}
