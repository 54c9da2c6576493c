#pragma once
#include <winsock2.h>

#include <memory>
#include <string>

#include "agent/async_socket.h"
#include "agent/buffer_pool.h"
#include "agent/far_end.h"
#include "agent/http_request.h"
#include "agent/serving_context.h"

// One client of the proxy, from its first byte to its end: HTTP proxy or SOCKS5, told apart by
// the first byte; the request read against a deadline; the far end opened as the rules say,
// never the agent's own port; then the bytes relayed both ways, or plain-HTTP requests
// forwarded one after another. Loop thread only.
class ClientConnection : public LoopObject, private AsyncSocket::Events, private FarEnd::Events {
public:
    ClientConnection(ServingContext& context, std::shared_ptr<const ServingState> state);

    // Serves an accepted socket, readied for the loop.
    void Start(AttachedSocket accepted);
    // Acts on the deadlines that have passed: called now and then by the server. True when
    // that took work (closing, giving buffers back), which the server spreads out.
    bool CheckDeadlines(DWORD now);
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
    void ReadHttpHead();
    // One proxy request whose head is the first `headLength` bytes of `inbox`.
    void HandleHead(size_t headLength);
    void AdvanceForward();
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
    void Record(const http::RequestHead& head, const http::ProxyRequest& request);

    // Our own words to the client, after anything being written; closing after them.
    void Answer(const std::string& bytes);
    void AnswerAndClose(const std::string& bytes);
    void Refuse(const char* httpStatus, uint8_t socksReply);
    bool SendAnswer();
    void CloseAfterWrites();

    ServingContext& context;
    const std::shared_ptr<const ServingState> state;
    AsyncSocket client;
    FarEnd* farEnd = nullptr;
    Stage stage = Stage::Sniffing;
    Via via = Via::Socks;
    NetAddress destination;
    Policy policy = Policy::Proxy;
    bool closed = false;

    std::string inbox;        // client bytes not yet acted on, outside a tunnel
    std::string upOut;        // bytes of ours on their way to the far end
    bool farEndWriting = false;
    bool upEnded = false;
    bool downEnded = false;
    bool answered = false;    // the far end has sent something
    bool firstSent = false;   // client bytes have gone to the far end

    std::string answer;       // our words being written to the client
    std::string answerNext;   // and those waiting behind
    bool answering = false;
    bool closeAfterWrites = false;

    // Forwarding plain-HTTP requests.
    http::BodyTracker body;
    bool inBody = false;
    std::string forwardKey;   // destination and policy of the far end in use

    DWORD startedAt = 0;      // accepted
    DWORD openedAt = 0;       // far end opening
    DWORD closingAt = 0;
    DWORD lastActivity = 0;   // bytes moved either way
    bool quiet = false;       // the read buffers have been given back since
    DWORD askedAt = 0;        // the far end was sent something and has not answered yet
    bool asking = false;
    DWORD headAt = 0;         // a further request head began to arrive (0: none)
};
