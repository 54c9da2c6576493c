#pragma once
#include <winsock2.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/async_socket.h"
#include "agent/buffer_pool.h"
#include "agent/far_end.h"
#include "agent/http_exchange.h"
#include "agent/serving_context.h"

// One client of the proxy, from its first byte to its end: HTTP proxy or SOCKS5, told apart by
// the first byte; the request read against a deadline; the far end opened on the route the
// serving state in force gives, never the agent's own port; then the bytes relayed both
// ways, or plain-HTTP exchanges forwarded one after another, each routed when it is taken
// up. A change of the serving state closes what it reroutes. Loop thread only.
class ClientConnection : public LoopObject, private AsyncSocket::Events, private FarEnd::Events {
public:
    explicit ClientConnection(ServingContext& context);

    // Serves an accepted socket, readied for the loop.
    void Start(AttachedSocket accepted);
    // Acts on the deadlines that have passed: called now and then by the server. True when
    // that took work (closing, giving buffers back), which the server spreads out.
    bool CheckDeadlines(DWORD now);
    // The serving state has changed: what it routes elsewhere ends (a kept far end between
    // requests just goes, a connection not yet answered opens again). True when the
    // connection was closed.
    bool Reroute();
    // How long nothing has arrived from either side.
    DWORD QuietFor(DWORD now) const;
    // Ends both sides at once.
    void Close();

    // The neighbours in the list of open connections.
    ClientConnection* previous = nullptr;
    ClientConnection* next = nullptr;

private:
    enum class Stage { Sniffing, SocksGreeting, SocksRequest, HttpHead, Opening, Tunnel, Forward, Closing };
    enum class Via { Socks, HttpConnect, HttpForward };

    void OnReadable(AsyncSocket& socket) override;
    void OnWritten(AsyncSocket& socket, bool ok) override;
    void OnConnected(AsyncSocket&, int) override {}
    void OnFarEndOpened(FarEnd::Opened result) override;
    void OnFarEndReadable() override;
    void OnFarEndWritten(bool ok) override;

    // Client to far end: into `inbox` while a request is read, straight on in a tunnel.
    void PumpUp();
    // Far end to client.
    void PumpDown();
    // Acts on what `inbox` holds at the present stage.
    void Advance();
    bool Greet();
    void ReadSocksRequest();

    // The plain-HTTP side, in client_connection_http.cpp.
    void ReadHttpHead();
    // One proxy request whose head is the first `headLength` bytes of `inbox`.
    void HandleHead(size_t headLength);
    // A forwarded request's head and body on their way, then the next request once the
    // answer has gone whole.
    void AdvanceForward();
    // Part of a forwarded answer, from the far end's buffer.
    void PassAnswer(const uint8_t* data, size_t length);
    void FinishExchange();
    void GiveUpOnAnswer();
    // The far end has ended or failed during or between exchanges.
    void ForwardEnded(FarEnd::Read how);
    void Record(const http::RequestHead& head, const http::ProxyRequest& request);

    void Open(const NetAddress& where, Via how);
    void Opened();
    void OpenFailed();
    void FarEndTimedOut();
    void GiveUpOnFarEnd(const char* httpStatus, uint8_t socksReply);
    void StartTunnel();
    void ClientBytesSent();
    void ClientEnded();
    void FarEndEnded(FarEnd::Read how);
    void DropFarEnd();
    void MarkActive();

    // Our own words to the client, after anything being written; closing after them.
    void Answer(std::string bytes);
    void AnswerAndClose(std::string bytes);
    void Refuse(const char* httpStatus, uint8_t socksReply);
    bool SendAnswer();
    void CloseAfterWrites();

    ServingContext& context;
    AsyncSocket client;
    FarEnd* farEnd = nullptr;
    Stage stage = Stage::Sniffing;
    Via via = Via::Socks;
    NetAddress destination;
    Policy policy = Policy::Proxy;
    std::shared_ptr<const ServingState> routedBy;  // the state the far end was opened under
    bool closed = false;

    std::string inbox;        // client bytes not yet acted on, outside a tunnel
    size_t headScanned = 0;   // bytes of `inbox` looked at for the end of a head
    std::string upOut;        // bytes of ours on their way to the far end
    std::vector<std::string> retired;  // those a dropped far end's write may still read
    bool farEndWriting = false;
    bool upEnded = false;     // the client has ended its side
    bool downEnded = false;
    bool answered = false;    // the far end has sent something
    bool firstSent = false;   // client bytes have gone to the far end

    std::string answer;       // our words being written to the client
    std::string answerNext;   // and those waiting behind
    bool answering = false;
    bool closeAfterWrites = false;

    // The plain-HTTP request being forwarded, made with the first one.
    std::unique_ptr<http::HttpExchange> exchange;
    bool mayRetry = false;  // its head goes again should a kept far end prove gone
    bool pumpingDown = false;

    DWORD startedAt = 0;      // accepted
    DWORD openedAt = 0;       // far end opening
    DWORD closingAt = 0;
    DWORD lastActivity = 0;   // bytes moved either way
    bool quiet = false;       // the read buffers have been given back since
    DWORD askedAt = 0;        // the far end was sent something and has not answered yet
    bool asking = false;
    DWORD headAt = 0;         // a further request head began to arrive (0: none)
};
