#include "connection/xvor_pipe_server_agent.h"

#include <ws2tcpip.h>

#include <cstring>
#include <vector>

#include "client/json_reader.h"
#include "connection/xvor_pipe_protocol.h"
#include "foundation/base64.h"
#include "foundation/des_cipher.h"
#include "foundation/link_log.h"
#include "model/agent_conf.h"
#include "model/path_store.h"

namespace {

constexpr char kPackStart[] = "{\"Packtype\":\"";

void CloseSocket(SOCKET& socket) {
    if (socket == INVALID_SOCKET) return;
    shutdown(socket, SD_BOTH);
    closesocket(socket);
    socket = INVALID_SOCKET;
}

// Reads exactly `length` bytes; false when the peer closed or the read failed first.
bool ReceiveAll(SOCKET socket, char* buffer, int length) {
    int done = 0;
    while (done < length) {
        int got = recv(socket, buffer + done, length - done, 0);
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

}  // namespace

bool WriteAgentLocalPort(const std::string& confPath, int32_t port) {
    if (confPath.empty()) return false;
    std::lock_guard<std::mutex> guard(AgentConfFileLock());
    return WritePrivateProfileStringA("General", "localport", std::to_string(port).c_str(), confPath.c_str()) != FALSE;
}

XVorPipeServerAgent::XVorPipeServerAgent(const PathStore& store) : paths(store) {}

XVorPipeServerAgent::~XVorPipeServerAgent() {
    std::lock_guard<std::mutex> guard(configLock);
    server.SetValid(false);
    configState = 0;
}

std::string XVorPipeServerAgent::LogFolder() const { return paths.GetBaseDir(); }

void XVorPipeServerAgent::WriteLocalPort(int32_t value) { WriteAgentLocalPort(paths.GetAgentConfPath(), value); }

bool XVorPipeServerAgent::GetFlag(char* buffer, size_t size) {
    static const char kFlag[] = "xvorpipepack";
    if (buffer == nullptr || size <= 31) return false;
    memcpy(buffer, kFlag, sizeof kFlag);
    return true;
}

bool XVorPipeServerAgent::HasListener() {
    std::lock_guard<std::mutex> guard(socketLock);
    return listener != INVALID_SOCKET;
}

bool XVorPipeServerAgent::HasClient() {
    std::lock_guard<std::mutex> guard(socketLock);
    return client != INVALID_SOCKET;
}

bool XVorPipeServerAgent::CreateListener() {
    if (HasListener()) return true;
    if (!winsock.Start()) return false;

    SOCKET created = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (created == INVALID_SOCKET) {
        WriteLinkLog(LogFolder(), "CreateSocket Fail errorcode:%d", WSAGetLastError());
        CloseSockets();
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    port = kFirstPort;
    for (;;) {
        address.sin_port = htons(static_cast<u_short>(port.load()));
        if (bind(created, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        WriteLinkLog(LogFolder(), "bind failed errorcode:%d port:%d", WSAGetLastError(), port.load());
        if (++port > kLastPort) {
            closesocket(created);
            CloseSockets();
            return false;
        }
        Sleep(100);
    }
    WriteLocalPort(port);
    WriteLinkLog(LogFolder(), "bind ok  port:%d", port.load());
    if (listen(created, 1) != 0) {
        WriteLinkLog(LogFolder(), "listen errorcode:%d", static_cast<int>(GetLastError()));
        closesocket(created);
        CloseSockets();
        return false;
    }
    std::lock_guard<std::mutex> guard(socketLock);
    listener = created;
    return true;
}

bool XVorPipeServerAgent::AcceptClient() {
    SOCKET waiting;
    {
        std::lock_guard<std::mutex> guard(socketLock);
        if (listener == INVALID_SOCKET) return false;
        if (client != INVALID_SOCKET) return true;
        waiting = listener;
    }
    SOCKET accepted = accept(waiting, nullptr, nullptr);
    if (accepted == INVALID_SOCKET) {
        WriteLinkLog(LogFolder(), "accept errorcode:%d", WSAGetLastError());
        CloseSockets();
        return false;
    }
    std::lock_guard<std::mutex> guard(socketLock);
    if (listener != waiting) {
        // Closed while we waited: the connection belongs to nobody.
        CloseSocket(accepted);
        return false;
    }
    client = accepted;
    BOOL on = TRUE;
    setsockopt(client, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    setsockopt(listener, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    return true;
}

bool XVorPipeServerAgent::ReceiveFrame() {
    SOCKET reading;
    {
        std::lock_guard<std::mutex> guard(socketLock);
        if (client == INVALID_SOCKET) return true;
        reading = client;
    }
    unsigned char header[4];
    if (!ReceiveAll(reading, reinterpret_cast<char*>(header), 4)) {
        CloseSockets();
        return false;
    }
    const int32_t length = static_cast<int32_t>(static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8) |
                                                (static_cast<uint32_t>(header[2]) << 16) |
                                                (static_cast<uint32_t>(header[3]) << 24));
    if (length < 1 || length > kMaxReceivePayload) {
        CloseSockets();
        return false;
    }
    std::vector<char> payload;
    try {
        payload.resize(static_cast<size_t>(length));
    } catch (...) {
        return false;
    }
    if (!ReceiveAll(reading, payload.data(), length)) return false;
    OnData(payload.data(), payload.size());
    return true;
}

void XVorPipeServerAgent::CloseSockets() {
    port = kFirstPort;
    std::lock_guard<std::mutex> guard(socketLock);
    CloseSocket(client);
    CloseSocket(listener);
}

void XVorPipeServerAgent::CloseClient() {
    std::lock_guard<std::mutex> guard(socketLock);
    CloseSocket(client);
}

bool XVorPipeServerAgent::OnData(const char* data, size_t length) {
    if (data == nullptr) return false;
    const std::string text(data, strnlen(data, length));
    try {
        if (text.find("\"Type\":\"traffic") != std::string::npos) {
            int64_t sent = 0;
            int64_t received = 0;
            if (XVorPipeProtocol::ParseTraffic(text, sent, received)) OnTraffic(sent, received);
            return true;
        }
        if (text.find("\"Type\":\"status") != std::string::npos) {
            std::string status;
            std::string pacMode;
            if (XVorPipeProtocol::ParseStatus(text, status, pacMode)) OnStatus(status);
            return true;
        }
        if (length < 2) return true;
        size_t current = text.find(kPackStart);
        while (current != std::string::npos) {
            const size_t next = text.find(kPackStart, current + 1);
            const std::string piece =
                text.substr(current, next == std::string::npos ? std::string::npos : next - current);
            if (!OnPack(piece)) return false;
            current = next;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// False only when the piece is not JSON: the rest of the frame is then dropped.
bool XVorPipeServerAgent::OnPack(const std::string& piece) {
    if (piece.empty() || piece.back() != '}') return true;
    JsonValue pack;
    if (!ReadJsonObject(piece, pack)) return false;
    const std::string packtype = pack["Packtype"].AsText();
    if (packtype == "0") {
        const std::string status = pack["Status"].AsText();
        OnStatus(status);
    } else if (packtype == "1") {
        const JsonValue records = pack["Records"];
        for (size_t i = 0; i < records.Size(); ++i) {
            const JsonValue item = records.At(i);
            auto record = std::make_unique<XUrlRecord>();
            record->method = item["Method"].AsText();
            record->host = item["Host"].AsText();
            record->url = item["Url"].AsText();
            record->protocol = item["Protocal"].AsText();
            record->userAgent = item["Agent"].AsText();
            OnUrlRecord(std::move(record));
        }
    }
    return true;
}

bool XVorPipeServerAgent::Send(const char* bytes, int32_t length) {
    if (bytes == nullptr || length < 1 || length > kMaxSendPayload) return false;
    std::lock_guard<std::mutex> sending(sendLock);
    SOCKET target;
    {
        std::lock_guard<std::mutex> guard(socketLock);
        target = client;
    }
    if (target == INVALID_SOCKET) return false;
    std::vector<char> frame(4 + static_cast<size_t>(length));
    const uint32_t size = static_cast<uint32_t>(length);
    frame[0] = static_cast<char>(size & 0xFF);
    frame[1] = static_cast<char>((size >> 8) & 0xFF);
    frame[2] = static_cast<char>((size >> 16) & 0xFF);
    frame[3] = static_cast<char>((size >> 24) & 0xFF);
    memcpy(frame.data() + 4, bytes, static_cast<size_t>(length));
    const int sent = send(target, frame.data(), static_cast<int>(frame.size()), 0);
    return sent == static_cast<int>(frame.size());
}

std::string XVorPipeServerAgent::BuildServerLine(const SServer& source, bool ruleMode) {
    SServer server = source;
    const std::string ports = server.GetPorts();
    const std::string secret = server.GetSecret();
    const std::string password = server.GetStarosPassword();
    if (ports.empty() || secret.empty() || password.empty()) return std::string();
    const std::string line = server.GetPingHost() + " " + ports + " " + secret + " " + password + " " +
                             server.GetLocalPort() + " " + (ruleMode ? "1" : "0");
    if (line.size() > kMaxServerLine) return std::string();
    return EncodeServerLine(line);
}

std::string XVorPipeServerAgent::EncodeServerLine(const std::string& line) {
    std::vector<unsigned char> cipher;
    if (!DesEncryptCbc(reinterpret_cast<const unsigned char*>(line.data()), line.size(), cipher)) return std::string();
    return Base64Encode(cipher);
}

bool XVorPipeServerAgent::SendServerConfig(const SServer& chosen, bool ruleMode) {
    const std::string line = BuildServerLine(chosen, ruleMode);
    if (line.empty()) return false;
    {
        std::lock_guard<std::mutex> guard(configLock);
        server = chosen;
        configState = 1;
    }
    return Send(XVorPipeProtocol::BuildServerPack(line));
}

bool XVorPipeServerAgent::SendStop() {
    {
        std::lock_guard<std::mutex> guard(configLock);
        configState = 0;
    }
    return Send(XVorPipeProtocol::BuildStopPack());
}

bool XVorPipeServerAgent::SendPacMode(bool ruleMode) { return Send(XVorPipeProtocol::BuildPacModePack(ruleMode)); }

bool XVorPipeServerAgent::GetConfigInForce(SServer& out) {
    std::lock_guard<std::mutex> guard(configLock);
    if (configState != 1 || !server.IsValid()) return false;
    out = server;
    return true;
}

int32_t XVorPipeServerAgent::GetConfigState() {
    std::lock_guard<std::mutex> guard(configLock);
    return configState;
}

SServer XVorPipeServerAgent::GetRememberedServer() {
    std::lock_guard<std::mutex> guard(configLock);
    return server;
}
