#include "agent/relay.h"

#include <memory>

namespace {
constexpr int kClientBufferSize = 256 * 1024;
}

void RelayTunnel(SOCKET client, Upstream& upstream, AgentLog& log, const std::string& label, WorkerPool& pool) {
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
    if (!pool.Run([&] {
            back();
            backDone.Signal();
        })) {
        log.Write(label + ": no thread for the relay");
        return;
    }
    std::unique_ptr<char[]> buffer(new char[kClientBufferSize]);
    while (true) {
        const int received = recv(client, buffer.get(), kClientBufferSize, 0);
        if (received == 0) {
            upstream.ShutdownSend();
            break;
        }
        if (received < 0 || !upstream.Send(reinterpret_cast<uint8_t*>(buffer.get()), static_cast<size_t>(received))) {
            upstream.Abort();
            shutdown(client, SD_BOTH);
            break;
        }
    }
    backDone.Wait();
}
