#pragma once
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "connection/winsock_session.h"
#include "foundation/url_record.h"
#include "model/server.h"

class PathStore;

// Our end of the agent link: a listener on 127.0.0.1 from port 49152 up, the agent's one
// connection, length-prefixed JSON frames both ways. Reading happens on the link thread
// only; sends come from any thread and are serialised.
class XVorPipeServerAgent {
public:
    static constexpr int32_t kFirstPort = 49152;
    static constexpr int32_t kLastPort = 65533;
    // The most the sending side puts in one frame.
    static constexpr int32_t kMaxSendPayload = 4096;
    // The most we accept from the agent in one frame; a longer announcement is a broken link.
    static constexpr int32_t kMaxReceivePayload = 1024 * 1024;
    // The longest server line the encoder takes.
    static constexpr size_t kMaxServerLine = 375;

    // `paths` gives the data folder (daily log) and the agent configuration file; it
    // must outlive the endpoint.
    explicit XVorPipeServerAgent(const PathStore& paths);
    virtual ~XVorPipeServerAgent();
    XVorPipeServerAgent(const XVorPipeServerAgent&) = delete;
    XVorPipeServerAgent& operator=(const XVorPipeServerAgent&) = delete;

    virtual bool GetFlag(char* buffer, size_t size);
    virtual bool OnData(const char* data, size_t length);
    virtual void OnStatus(const std::string& status) = 0;
    virtual void OnTraffic(int64_t sent, int64_t received) = 0;
    virtual void OnUrlRecord(std::unique_ptr<XUrlRecord> record) = 0;

    bool CreateListener();
    bool AcceptClient();
    bool ReceiveFrame();
    void CloseSockets();
    // Closes the agent's connection only (the listener stays).
    void CloseClient();
    bool OnPack(const std::string& piece);

    bool Send(const char* bytes, int32_t length);
    bool Send(const std::string& payload) { return Send(payload.data(), static_cast<int32_t>(payload.size())); }

    static std::string BuildServerLine(const SServer& server, bool ruleMode);
    static std::string EncodeServerLine(const std::string& line);
    bool SendServerConfig(const SServer& server, bool ruleMode);
    bool SendStop();
    bool SendPacMode(bool ruleMode);

    bool HasListener();
    bool HasClient();
    int32_t GetPort() const { return port.load(); }
    // The remembered server when a configuration is in force (state 1) and it is valid.
    bool GetConfigInForce(SServer& out);
    int32_t GetConfigState();
    SServer GetRememberedServer();

protected:
    const PathStore& paths;
    std::atomic<int32_t> port{kFirstPort};

private:
    // Writes the port to "localport" in [General] of the agent configuration.
    void WriteLocalPort(int32_t value);
    std::string LogFolder() const;

    WinsockSession winsock;
    std::mutex socketLock;  // guards the two handles, never held across a blocking call
    SOCKET listener = INVALID_SOCKET;
    SOCKET client = INVALID_SOCKET;
    std::mutex sendLock;
    std::mutex configLock;  // guards the remembered server and its state
    int32_t configState = 0;
    SServer server;
};

// Writes the port as decimal text to "localport" in [General] of the file, under the
// configuration file lock.
bool WriteAgentLocalPort(const std::string& confPath, int32_t port);
