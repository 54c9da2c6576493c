/*
 * Serves one accepted proxy client from its first byte to the end. ServeClient registers the
 * socket and runs a Session, which picks SOCKS5 or HTTP and keeps the same serving state
 * throughout. ServeHttp takes requests in turn: a tunnel request turns the connection into a raw
 * relay, while plain requests go to an upstream whose responses a pool worker copies back in Pump.
 * Both threads use the client socket and the Forward, so EndForward must stop the pump before the
 * request loop writes to the client.
 */
#include "agent/proxy_session.h"

#include <atomic>

#include "agent/http_request.h"
#include "agent/session_tunnel.h"
#include "agent/socks_session.h"

namespace {

// Content-Length covers the body with its line break: "403 Forbidden" is 13 characters, so 15 is
// announced. The result of SendAll is not looked at, since the callers end the connection next
// either way.
void SendStatus(SOCKET client, const char* status) {
    const std::string body = std::string(status) + "\r\n";
    const std::string response = std::string("HTTP/1.1 ") + status +
                                 "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body;
    SendAll(client, response.data(), response.size());
}

class Session {
public:
    Session(SOCKET client, SessionContext& context)
        : client(client), context(context), state(context.state()) {}

    void Run() {
        // The handshake time-out comes with the socket from the listener.
        std::string buffer;
        if (!ReceiveMore(client, buffer)) return;
        // The cast keeps bytes from 0x80 up positive where char is signed. The 'C' of CONNECT is
        // 67 and goes to ServeHttp; a first byte of 22 fits neither test and is refused without a
        // reply.
        const auto first = static_cast<unsigned char>(buffer[0]);
        if (first == 5) {
            ServeSocks(client, buffer, *state, context);
        } else if (first >= 'A' && first <= 'Z') {
            ServeHttp(buffer);
        } else {
            context.log.Write("refused a connection that speaks neither HTTP nor SOCKS5 (first byte " +
                              std::to_string(first) + ")");
        }
    }

private:
    Policy Route(const NetAddress& destination) const {
        return state->router->Decide(destination, state->ruleMode);
    }

    std::unique_ptr<Upstream> Open(const NetAddress& destination, Policy policy) {
        return OpenForClient(destination, policy, *state, context);
    }

    // The way back for forwarded plain-HTTP requests: one thread per upstream.
    struct Forward {
        std::unique_ptr<Upstream> upstream;
        std::string key;  // destination and policy
        // Signalled as the worker's last use of this object, which must not be freed before.
        Completion pumpDone;
        bool pumping = false;
        std::atomic<bool> replaced{false};
        std::atomic<bool> ended{false};
    };

    // The worker holds a reference to `forward`, so the object has to outlive the pump. When the
    // pool refuses, `pumping` stays false and EndForward does not wait for a signal that would
    // never come.
    bool StartPump(Forward& forward) {
        forward.pumping = context.pool.Run([this, &forward] {
            Pump(forward);
            forward.pumpDone.Signal();
        });
        return forward.pumping;
    }

    void Pump(Forward& forward) {
        // Kept for the upstream as a whole, not for each request: once data has come, a 502 would
        // land inside what the client reads as a response.
        bool answered = false;
        while (true) {
            const uint8_t* data = nullptr;
            size_t length = 0;
            const Upstream::Read read = forward.upstream->Receive(data, length);
            if (read == Upstream::Read::Data) {
                answered = true;
                if (!SendAll(client, data, length)) break;
                continue;
            }
            if (read == Upstream::Read::Forged) context.log.Write("server data failed authentication, connection closed");
            break;
        }
        forward.ended = true;
        if (forward.replaced) return;
        if (!answered) SendStatus(client, "502 Bad Gateway");
        // The response ends with the connection: the client must see that end.
        shutdown(client, SD_BOTH);
    }

    void EndForward(std::unique_ptr<Forward>& forward) {
        if (!forward) return;
        // Set before Abort, so that a Receive ended by the abort finds it set and the pump neither
        // sends a 502 nor shuts the client down.
        forward->replaced = true;
        forward->upstream->Abort();
        if (forward->pumping) forward->pumpDone.Wait();
        forward.reset();
    }

    void ServeHttp(std::string& buffer) {
        std::unique_ptr<Forward> forward;
        while (true) {
            size_t headLength;
            while ((headLength = http::HeadLength(buffer)) == 0) {
                if (buffer.size() > http::kMaxHeadSize) {
                    // The pump is stopped first so that its response bytes and this status cannot
                    // mix on the client socket.
                    EndForward(forward);
                    SendStatus(client, "431 Request Header Fields Too Large");
                    context.log.Write("refused an over-long HTTP request head");
                    return;
                }
                if (!ReceiveMore(client, buffer)) {
                    EndForward(forward);
                    return;
                }
            }
            http::RequestHead head;
            http::ProxyRequest request;
            if (!http::ParseRequestHead(buffer.substr(0, headLength), head) ||
                !http::ReadProxyRequest(head, request)) {
                EndForward(forward);
                SendStatus(client, "400 Bad Request");
                context.log.Write("refused a malformed proxy request");
                return;
            }
            buffer.erase(0, headLength);
            const Policy policy = Route(request.destination);
            // A tunnel takes over the client socket and a refusal writes to it, so neither can
            // share it with a running pump.
            if (request.tunnel || policy == Policy::Reject) EndForward(forward);
            if (policy == Policy::Reject) {
                SendStatus(client, "403 Forbidden");
                return;
            }
            if (request.tunnel) {
                auto upstream = Open(request.destination, policy);
                if (!upstream) {
                    SendStatus(client, "502 Bad Gateway");
                    return;
                }
                static const char established[] = "HTTP/1.1 200 Connection established\r\n\r\n";
                if (!SendAll(client, established, sizeof established - 1)) return;
                // With the head erased, `buffer` holds what the client sent early behind it; it is
                // handed on so those bytes are not lost.
                Tunnel(client, *upstream, buffer, request.destination, context);
                return;
            }
            if (!timeoutCleared) {
                // A download may outlast any time-out; a keep-alive wait ends with the client or a stop.
                SetReceiveTimeout(client, 0);
                timeoutCleared = true;
            }
            http::BodyTracker body;
            if (!body.Start(head)) {
                EndForward(forward);
                SendStatus(client, "400 Bad Request");
                context.log.Write("refused a request body of unknown length");
                return;
            }
            const std::string key = request.destination.ToString() + "|" + PolicyName(policy);
            // An upstream is reused only for the same destination and policy, and while its pump
            // still runs.
            if (forward && (forward->key != key || forward->ended)) EndForward(forward);
            if (!forward) {
                auto upstream = Open(request.destination, policy);
                if (!upstream) {
                    SendStatus(client, "502 Bad Gateway");
                    return;
                }
                forward = std::make_unique<Forward>();
                forward->upstream = std::move(upstream);
                forward->key = key;
                if (!StartPump(*forward)) {
                    EndForward(forward);
                    context.log.Write("no thread for a forwarded request");
                    return;
                }
            }
            // Recorded once an upstream is there but before sending, so a request whose send fails
            // is still on record. Tunnels and rejected requests do not get this far.
            Record(head, request);
            const std::string rewritten = http::RewriteHead(head, request);
            if (!forward->upstream->Send(reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size())) break;
            if (!PassBody(body, buffer, *forward->upstream)) break;
            // The request is on its way: time to ready the next connection to the server.
            context.dialer.Replenish();
        }
        EndForward(forward);
    }

    // Sends the request body; what follows it stays in `buffer` as the next request.
    bool PassBody(http::BodyTracker& body, std::string& buffer, Upstream& upstream) {
        // Consume runs before any receive because body bytes may have come with the head, and a
        // request without a body must not wait for more. With 30 bytes buffered and 10 of body
        // left, 10 are sent and 20 stay.
        while (true) {
            const size_t used = body.Consume(buffer.data(), buffer.size());
            if (used > 0 && !upstream.Send(reinterpret_cast<const uint8_t*>(buffer.data()), used)) return false;
            buffer.erase(0, used);
            if (body.Failed()) {
                context.log.Write("malformed chunked request body, connection closed");
                return false;
            }
            if (body.Done()) return true;
            if (!ReceiveMore(client, buffer)) return false;
        }
    }

    void Record(const http::RequestHead& head, const http::ProxyRequest& request) {
        link::UrlRecord record;
        record.method = head.method;
        const std::string* host = head.Find("Host");
        record.host = host ? *host : request.destination.host;
        record.url = request.url;
        record.protocol = head.version;
        const std::string* agent = head.Find("User-Agent");
        if (agent) record.agent = *agent;
        context.urls.Add(std::move(record));
    }

    SOCKET client;
    SessionContext& context;
    std::shared_ptr<const ServingState> state;
    bool timeoutCleared = false;
};

}  // namespace

void ServeClient(Socket client, SessionContext& context) {
    // A socket the registry does not take is dropped unserved. The registration is a local and
    // `client` a parameter, so the registration ends before the socket object does.
    RegisteredSocket registration(context.registry, client.Get());
    if (!registration.Added()) return;
    Session(client.Get(), context).Run();
}
