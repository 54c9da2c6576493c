#include "agent/session_tunnel.h"

#include "agent/relay.h"

bool ReceiveMore(SOCKET client, std::string& buffer) {
    char chunk[16 * 1024];
    const int received = recv(client, chunk, sizeof chunk, 0);
    if (received <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(received));
    return true;
}

const char* PolicyName(Policy policy) {
    return policy == Policy::Direct ? "direct" : policy == Policy::Reject ? "reject" : "server";
}

std::unique_ptr<Upstream> OpenForClient(const NetAddress& destination, Policy policy, const ServingState& state,
                                        SessionContext& context) {
    std::string error;
    auto upstream =
        OpenUpstream(destination, policy, state.server, context.registry, context.dialer, context.traffic,
                     context.pool, error);
    if (!upstream) {
        std::string line = PolicyName(policy);
        line += " connection failed: ";
        line += error;
        context.log.Write(line);
    }
    return upstream;
}

void Tunnel(SOCKET client, Upstream& upstream, const std::string& early, const NetAddress& destination,
            SessionContext& context) {
    // Through the server this first write carries the salt and the address header, with
    // whatever the client has sent so far.
    if (!upstream.Send(reinterpret_cast<const uint8_t*>(early.data()), early.size())) return;
    // The handshake time-out is over: a tunnel may stay quiet for as long as it likes.
    SetReceiveTimeout(client, 0);
    // Once the client's first bytes are on their way there is time to ready the next
    // connection to the server.
    RelayTunnel(client, upstream, context.log, destination.ToString(), context.pool, !early.empty(),
                [&context] { context.dialer.Replenish(); });
}
