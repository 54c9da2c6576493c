#include "agent/upstream.h"

#include <cstring>

#include "agent/random_bytes.h"

namespace {
constexpr unsigned kConnectTimeoutMs = 10000;
// Bytes back from the server after which a connection counts as a download.
constexpr int64_t kPipelineAfter = 1024 * 1024;
}

Upstream::Upstream(Socket connected, SocketRegistry& registry)
    : socket(std::move(connected)), registration(registry, socket.Get()) {
    if (!registration.Added()) Abort();
}

Upstream::~Upstream() = default;

DirectUpstream::DirectUpstream(Socket connected, SocketRegistry& registry) : Upstream(std::move(connected), registry) {}

bool DirectUpstream::Send(const uint8_t* data, size_t length) { return SendAll(socket.Get(), data, length); }

Upstream::Read DirectUpstream::Receive(const uint8_t*& data, size_t& length) {
    const int received = buffer.Receive(socket.Get());
    if (received == 0) return Read::End;
    if (received < 0) return Read::Failed;
    data = buffer.Data();
    length = static_cast<size_t>(received);
    return Read::Data;
}

ShadowsocksUpstream::ShadowsocksUpstream(Socket connected, SocketRegistry& registry, const ServerSettings& server,
                                         const std::vector<uint8_t>& salt, const NetAddress& destination,
                                         TrafficCounter& counter, WorkerPool& workers)
    : Upstream(std::move(connected), registry),
      sealer(server.spec, server.masterKey, salt),
      opener(server.spec, server.masterKey),
      pool(workers),
      header(ShadowsocksAddressHeader(destination)),
      traffic(counter) {}

ShadowsocksUpstream::~ShadowsocksUpstream() {
    if (pipeline) {
        Abort();
        pipeline.reset();
    }
}

bool ShadowsocksUpstream::Send(const uint8_t* data, size_t length) {
    sealed.clear();
    if (!header.empty()) {
        // The address header and as much data as fits make up the first chunk.
        const size_t first = std::min(length, ss::kMaxPayload - header.size());
        header.insert(header.end(), data, data + first);
        sealer.Seal(header.data(), header.size(), sealed);
        header.clear();
        header.shrink_to_fit();
        data += first;
        length -= first;
        traffic.sent += static_cast<int64_t>(first);
    }
    sealer.Seal(data, length, sealed);
    if (!SendAll(socket.Get(), sealed.data(), sealed.size())) return false;
    traffic.sent += static_cast<int64_t>(length);
    return true;
}

Upstream::Read ShadowsocksUpstream::Receive(const uint8_t*& data, size_t& length) {
    if (!pipeline && receivedHere >= kPipelineAfter) {
        pipeline = std::make_unique<DownloadPipeline>(socket.Get(), opener.Scanner(), std::move(opener.Pending()));
        if (!pipeline->Start(pool)) return Read::Failed;
    }
    if (!pipeline) return ReceiveHere(data, length);
    switch (pipeline->Take(data, length)) {
    case DownloadPipeline::Next::Data: break;
    case DownloadPipeline::Next::End: return Read::End;
    case DownloadPipeline::Next::Failed: return Read::Failed;
    case DownloadPipeline::Next::Forged: return Read::Forged;
    }
    traffic.received += static_cast<int64_t>(length);
    return Read::Data;
}

Upstream::Read ShadowsocksUpstream::ReceiveHere(const uint8_t*& data, size_t& length) {
    plain.clear();
    while (plain.empty()) {
        const int received = buffer.Receive(socket.Get());
        if (received == 0) return Read::End;
        if (received < 0) return Read::Failed;
        if (!opener.Open(buffer.Data(), static_cast<size_t>(received), plain)) return Read::Forged;
    }
    traffic.received += static_cast<int64_t>(plain.size());
    receivedHere += static_cast<int64_t>(plain.size());
    data = plain.data();
    length = plain.size();
    return Read::Data;
}

std::unique_ptr<Upstream> OpenUpstream(const NetAddress& destination, Policy policy, const ServerSettings& server,
                                       SocketRegistry& registry, ServerDialer& dialer, TrafficCounter& traffic,
                                       WorkerPool& pool, std::string& error) {
    if (policy == Policy::Direct) {
        Socket socket = ConnectTo(destination, kConnectTimeoutMs, error);
        if (!socket.Valid()) return nullptr;
        return std::make_unique<DirectUpstream>(std::move(socket), registry);
    }
    std::vector<uint8_t> salt(server.spec.keySize);
    if (!FillRandom(salt.data(), salt.size())) {
        error = "no random salt";
        return nullptr;
    }
    Socket socket = dialer.Take(server.address, error);
    if (!socket.Valid()) return nullptr;
    return std::make_unique<ShadowsocksUpstream>(std::move(socket), registry, server, salt, destination, traffic, pool);
}
