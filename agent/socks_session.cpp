#include "agent/socks_session.h"

#include "agent/session_tunnel.h"
#include "agent/socks5.h"

namespace {

bool Reply(SOCKET client, uint8_t code) {
    const std::string reply = socks5::BuildReply(code);
    return SendAll(client, reply.data(), reply.size());
}

bool Greet(SOCKET client, std::string& buffer, SessionContext& context) {
    size_t used = 0;
    bool noAuth = false;
    socks5::Parse parse;
    while ((parse = socks5::ReadGreeting(reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size(), used,
                                         noAuth)) == socks5::Parse::NeedMore) {
        if (!ReceiveMore(client, buffer)) return false;
    }
    if (parse == socks5::Parse::Bad) {
        context.log.Write("refused a malformed SOCKS5 greeting");
        return false;
    }
    if (!noAuth) {
        SendAll(client, "\x05\xFF", 2);
        context.log.Write("refused a SOCKS5 client that offers no method without authentication");
        return false;
    }
    buffer.erase(0, used);
    return SendAll(client, "\x05\x00", 2);
}

// The destination of a CONNECT request; false once the client has been refused.
bool ReadConnect(SOCKET client, std::string& buffer, NetAddress& destination, SessionContext& context) {
    size_t used = 0;
    uint8_t command = 0;
    uint8_t reply = 0;
    socks5::Parse parse;
    while ((parse = socks5::ReadRequest(reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size(), used,
                                        command, destination, reply)) == socks5::Parse::NeedMore) {
        if (!ReceiveMore(client, buffer)) return false;
    }
    if (parse == socks5::Parse::Bad) {
        Reply(client, reply);
        context.log.Write("refused a malformed SOCKS5 request");
        return false;
    }
    if (command != socks5::kCommandConnect) {
        Reply(client, socks5::kCommandNotSupported);
        context.log.Write("refused SOCKS5 command " + std::to_string(command));
        return false;
    }
    buffer.erase(0, used);
    return true;
}

}  // namespace

void ServeSocks(SOCKET client, std::string& buffer, const ServingState& state, SessionContext& context) {
    if (!Greet(client, buffer, context)) return;
    NetAddress destination;
    if (!ReadConnect(client, buffer, destination, context)) return;
    const Policy policy = state.router->Decide(destination, state.ruleMode);
    if (policy == Policy::Reject) {
        Reply(client, socks5::kNotAllowed);
        return;
    }
    std::unique_ptr<Upstream> upstream;
    if (policy == Policy::Direct) {
        // The client learns whether its destination could be reached.
        upstream = OpenForClient(destination, policy, state, context);
        if (!Reply(client, upstream ? socks5::kSucceeded : socks5::kHostUnreachable) || !upstream) return;
    } else {
        // The server was reached when it was configured, and usually a connection to it is
        // ready: answer at once, so the address header travels while the client sends its
        // first bytes. Should the server fail now, the client sees its connection close.
        if (!Reply(client, socks5::kSucceeded)) return;
        upstream = OpenForClient(destination, policy, state, context);
        if (!upstream) return;
    }
    Tunnel(client, *upstream, buffer, destination, context);
}
