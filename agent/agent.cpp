/*
 * Takes server, mode and stop packs from the link and keeps one local proxy serving to match them.
 * Run connects the link, sends the hello, starts the reporter thread and then loops over Receive,
 * passing frames to Handle until the link closes or breaks. Handle and what it calls work on the
 * thread in Run, so `proxy` and `state` need no lock. The reporter thread shares the link, the
 * traffic counters and the URL queue with the rest, and sends on what has gathered about once a
 * second.
 */
#include "agent/agent.h"

#include <windows.h>

#include <cstdio>

#include "link/server_line.h"

namespace {

constexpr unsigned kServerCheckTimeoutMs = 5000;
constexpr size_t kUrlPackBytes = 32 * 1024;
// Names are resolved a few at a time; a lookup that waits too long is dropped by its deadline.
constexpr int kLookupThreads = 4;

// Threads that open downloads: enough to keep up with the network, no more than the cores.
int CryptoThreads() {
    // The core count is held between 2 and 4: 1 core gives 2 threads, 3 give 3 and 16 give 4.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const int cores = static_cast<int>(system.dwNumberOfProcessors);
    return cores < 2 ? 2 : cores > 4 ? 4 : cores;
}

}  // namespace

Agent::Agent(std::wstring folderPath)
    : folder(std::move(folderPath)), log(folder), crypto(CryptoThreads()), lookups(kLookupThreads) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
}

Agent::~Agent() {
    StopServing();
    // The thread exists only if Run got as far as starting it. It must be joined here, since
    // destroying a joinable std::thread ends the process.
    if (reporter.joinable()) {
        {
            // The flag changes under the lock ReportLoop tests it with. A notify that comes while
            // the loop is flushing wakes nobody, but the loop then sees the flag before it waits
            // again.
            std::lock_guard<std::mutex> guard(reportLock);
            reportStop = true;
        }
        reportWake.notify_all();
        reporter.join();
    }
}

// On failure `profile` is left as the caller made it.
bool Agent::ReadProfile(Profile& profile) {
    FILE* file = _wfopen((folder + L"vpnagent.conf").c_str(), L"rb");
    if (!file) {
        log.Write("cannot open vpnagent.conf");
        return false;
    }
    std::string text;
    char chunk[4096];
    size_t count;
    while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
    fclose(file);
    profile = ParseProfile(text);
    return true;
}

int Agent::Run() {
    Profile profile;
    if (!ReadProfile(profile)) return 1;
    if (!profile.hasLinkPort) {
        log.Write("vpnagent.conf has no localport in [General]");
        return 1;
    }
    std::string error;
    bool connected = false;
    for (int attempt = 0; attempt < 10 && !connected; ++attempt) {
        // Ten attempts with nine pauses of 300 ms between them, so the pauses add up to 2.7
        // seconds at most.
        if (attempt > 0) Sleep(300);
        connected = link.Connect(profile.linkPort, error);
    }
    if (!connected) {
        log.Write("link " + error);
        return 1;
    }
    log.Write("link connected on port " + std::to_string(profile.linkPort));
    // The client started us with a one-time token: it is our proof on this link.
    char token[128] = {};
    const DWORD tokenLength = GetEnvironmentVariableA(link::kAgentTokenVariable, token, sizeof token);
    // A missing variable gives length 0, and one too long for the buffer gives the size it needs,
    // 128 or more; neither is sent. The hello goes out before the reporter starts, so no report
    // can come ahead of it.
    if (tokenLength > 0 && tokenLength < sizeof token) link.Send(link::BuildHelloReport(token));
    reporter = std::thread([this] { ReportLoop(); });

    std::string payload;
    while (true) {
        const LinkClient::Event event = link.Receive(payload);
        if (event == LinkClient::Event::Frame) {
            Handle(payload);
        } else if (event == LinkClient::Event::Broken) {
            log.Write("link frame with a length below 1 or over 1 MiB, link closed");
            break;
        } else {
            log.Write("link closed");
            break;
        }
    }
    link.Shutdown();
    StopServing();
    return 0;
}

void Agent::Handle(const std::string& payload) {
    link::ControlPack pack;
    if (!link::ParseControlPack(payload, pack)) {
        log.Write("link frame is not a pack, ignored");
        return;
    }
    switch (pack.type) {
    case link::ControlPack::Type::Server: ApplyServer(pack.content); break;
    case link::ControlPack::Type::Mode: ApplyMode(pack.content); break;
    // Stopping ends the proxy but not Run: a later server pack can start serving again. `state` is
    // kept, so the report names the last mode in force, or rule-based when no server was ever
    // applied.
    case link::ControlPack::Type::Stop:
        StopServing();
        log.Write("stopped");
        link.Send(link::BuildStatusReport("stopping", state ? state->ruleMode : true));
        break;
    case link::ControlPack::Type::Other: log.Write("pack type " + pack.packtype + " ignored"); break;
    }
}

// Builds and checks a whole new state before touching the running proxy, so a pack refused on the
// way leaves the earlier server in use.
void Agent::ApplyServer(const std::string& encoded) {
    ServerLine line;
    std::string error;
    if (!DecodeServerLine(encoded, line, error)) {
        log.Write("server pack refused: " + error);
        return;
    }
    auto next = std::make_shared<ServingState>();
    if (!ss::FindCipher(line.cipher, next->server.spec)) {
        log.Write("server pack refused: unknown cipher " + line.cipher);
        return;
    }
    if (line.password.empty()) {
        log.Write("server pack refused: empty password");
        return;
    }
    NetAddress server;
    if (!MakeNetAddress(line.host, line.port, server)) {
        log.Write("server pack refused: bad host");
        return;
    }
    // Reach the server once now: an unreachable one is never reported as running, and a
    // name is resolved once instead of for every connection.
    Socket probe = ConnectTo(server, kServerCheckTimeoutMs, error);
    if (!probe.Valid()) {
        log.Write("server " + error);
        return;
    }
    sockaddr_storage peer{};
    int peerLength = sizeof peer;
    // A configured name is replaced by the address the probe really reached. If getpeername fails,
    // the name stays and has to be resolved later.
    if (server.kind == NetAddress::Kind::Domain &&
        getpeername(probe.Get(), reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) {
        if (peer.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer);
            server.kind = NetAddress::Kind::IPv4;
            memcpy(server.ip.data(), &v4->sin_addr, 4);
        } else if (peer.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer);
            server.kind = NetAddress::Kind::IPv6;
            memcpy(server.ip.data(), &v6->sin6_addr, 16);
        }
    }
    probe.Close();

    // The profile is read anew for each server pack, so edits to its rules and limits take effect
    // with the next one.
    Profile profile;
    ReadProfile(profile);
    for (const std::string& note : profile.notes) log.Write("vpnagent.conf: " + note);
    next->server.address = server;
    next->server.masterKey = ss::MasterKey(line.password, next->server.spec.keySize);
    next->router = std::make_shared<Router>(profile.skipProxy, profile.rules);
    next->ruleMode = line.ruleMode;
    next->own = OwnAddresses::OfThisMachine();
    next->limits.maxClients = profile.maxClients;
    next->limits.idleTimeoutMs = profile.idleTimeoutSeconds * 1000;

    // The listening port belongs to the ProxyServer, so another port needs a new one. With the
    // same port SetState swaps the state in place and the listener stays up.
    if (proxy && proxy->Port() != line.localPort) StopServing();
    if (!proxy) {
        auto server_ = std::make_unique<ProxyServer>(log, traffic, urls, crypto, lookups, next);
        if (!server_->Start(line.localPort, error)) {
            log.Write("local proxy " + error);
            return;
        }
        proxy = std::move(server_);
    } else {
        proxy->SetState(next);
    }
    state = next;
    log.Write("serving on 127.0.0.1:" + std::to_string(line.localPort) + " through " + line.host + ":" +
              std::to_string(line.port) + " (" + line.cipher + ", " + (line.ruleMode ? "rule-based" : "global") +
              ")");
    link.Send(link::BuildStatusReport("running", line.ruleMode));
}

void Agent::ApplyMode(const std::string& content) {
    if (content != "0" && content != "1") {
        log.Write("mode pack with " + content + " ignored");
        return;
    }
    const bool ruleMode = content == "1";
    log.Write(ruleMode ? "rule-based mode" : "global mode");
    if (!state) return;
    // A published state is shared and const, so the mode is changed in a copy. Connections already
    // running hold the old one and keep the mode they began with.
    auto next = std::make_shared<ServingState>(*state);
    next->ruleMode = ruleMode;
    state = next;
    if (proxy) proxy->SetState(next);
}

void Agent::StopServing() { proxy.reset(); }

void Agent::ReportLoop() {
    std::unique_lock<std::mutex> guard(reportLock);
    while (!reportStop) {
        // An early wake just means an early flush. The lock is dropped while flushing, so the
        // destructor can set the flag even when a send takes long.
        reportWake.wait_for(guard, std::chrono::seconds(1));
        guard.unlock();
        FlushReports();
        guard.lock();
    }
}

void Agent::FlushReports() {
    // Reading and zeroing in one step means bytes counted meanwhile by other threads fall into
    // this report or the next, never both or neither.
    const int64_t sent = traffic.sent.exchange(0);
    const int64_t received = traffic.received.exchange(0);
    if (sent != 0 || received != 0) link.Send(link::BuildTrafficReport(sent, received));
    std::vector<link::UrlRecord> records = urls.Take();
    std::vector<link::UrlRecord> batch;
    size_t bytes = 0;
    for (link::UrlRecord& record : records) {
        // 64 stands for the rest of a record, so this is an estimate. Records with 200 bytes of
        // text count 264 each, and the 125th brings the sum to 33000, past 32768, and sends the
        // pack.
        bytes += record.url.size() + record.host.size() + record.agent.size() + 64;
        batch.push_back(std::move(record));
        if (bytes >= kUrlPackBytes) {
            link.Send(link::BuildUrlRecordPack(batch));
            batch.clear();
            bytes = 0;
        }
    }
    if (!batch.empty()) link.Send(link::BuildUrlRecordPack(batch));
}
