#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent/download_pipeline.h"
#include "agent/net_address.h"
#include "agent/profile.h"
#include "agent/receive_buffer.h"
#include "agent/server_dialer.h"
#include "agent/socket.h"
#include "agent/socket_registry.h"
#include "agent/ss_aead.h"
#include "agent/ss_stream.h"
#include "agent/url_records.h"
#include "agent/worker_pool.h"

// The server in force: where it is, its cipher and the master key of its password.
struct ServerSettings {
    NetAddress address;
    ss::CipherSpec spec;
    std::vector<uint8_t> masterKey;
};

// The far side of one proxied connection: the destination itself, or the destination
// through the server.
class Upstream {
public:
    enum class Read { Data, End, Failed, Forged };

    virtual ~Upstream();

    // Plain bytes towards the destination.
    virtual bool Send(const uint8_t* data, size_t length) = 0;
    // Plain bytes from the destination; `data` stays valid until the next call.
    virtual Read Receive(const uint8_t*& data, size_t& length) = 0;

    void ShutdownSend() { shutdown(socket.Get(), SD_SEND); }
    // Wakes any thread blocked on this connection; the socket is closed by the owner.
    void Abort() { shutdown(socket.Get(), SD_BOTH); }
    SOCKET Handle() const { return socket.Get(); }

protected:
    explicit Upstream(Socket connected, SocketRegistry& registry);

    Socket socket;
    RegisteredSocket registration;
    ReceiveBuffer buffer{256 * 1024};
};

class DirectUpstream : public Upstream {
public:
    DirectUpstream(Socket connected, SocketRegistry& registry);
    bool Send(const uint8_t* data, size_t length) override;
    Read Receive(const uint8_t*& data, size_t& length) override;
};

class ShadowsocksUpstream : public Upstream {
public:
    // `salt` is this connection's random salt; the address header leads the first chunk.
    ShadowsocksUpstream(Socket connected, SocketRegistry& registry, const ServerSettings& server,
                        const std::vector<uint8_t>& salt, const NetAddress& destination, TrafficCounter& traffic,
                        WorkerPool& pool);
    ~ShadowsocksUpstream() override;
    bool Send(const uint8_t* data, size_t length) override;
    Read Receive(const uint8_t*& data, size_t& length) override;

private:
    Read ReceiveHere(const uint8_t*& data, size_t& length);

    ss::StreamSealer sealer;
    ss::StreamOpener opener;
    // Once the way back has carried enough to be a download, it runs on threads of its own.
    std::unique_ptr<DownloadPipeline> pipeline;
    int64_t receivedHere = 0;
    WorkerPool& pool;
    std::vector<uint8_t> header;  // until it is sent
    std::vector<uint8_t> sealed;
    std::vector<uint8_t> plain;
    TrafficCounter& traffic;
};

// Connects as the policy says (Direct or Proxy, the server's connection from `dialer`).
// Null with `error` on failure.
std::unique_ptr<Upstream> OpenUpstream(const NetAddress& destination, Policy policy, const ServerSettings& server,
                                       SocketRegistry& registry, ServerDialer& dialer, TrafficCounter& traffic,
                                       WorkerPool& pool, std::string& error);
