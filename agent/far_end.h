#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent/async_socket.h"
#include "agent/buffer_pool.h"
#include "agent/download_pipeline.h"
#include "agent/name_lookup.h"
#include "agent/net_address.h"
#include "agent/serving_context.h"
#include "agent/ss_stream.h"

// The far side of one proxied connection: the destination itself, or the destination through
// the server. The client's connection pushes plain bytes to it and pulls plain bytes from it;
// it hears back through Events, never after Close. Loop thread only.
class FarEnd : public LoopObject, protected AsyncSocket::Events {
public:
    enum class Opened { Connected, Failed, OwnAddress };
    enum class Read { Data, Wait, End, Failed, Forged };
    using Progress = AsyncSocket::Progress;

    class Events {
    public:
        // The connection is made, or cannot be (Error says why), or the name led back to the
        // agent's own port.
        virtual void OnFarEndOpened(Opened result) = 0;
        // Receive has something again.
        virtual void OnFarEndReadable() = 0;
        // The pending Send has gone out (ok) or failed.
        virtual void OnFarEndWritten(bool ok) = 0;

    protected:
        ~Events() = default;
    };

    // Starts connecting: Done when connected at once, Pending until OnFarEndOpened, Failed
    // with Error.
    virtual Progress Open() = 0;
    // Plain bytes towards the destination, also before the connection is made: Done, or
    // Pending until OnFarEndWritten. The bytes belong to `lender`, which is held while they
    // may still be read.
    virtual Progress Send(const uint8_t* data, size_t length, LoopObject& lender) = 0;
    // Plain bytes from the destination, `data` valid until the next call; Wait: nothing yet,
    // and OnFarEndReadable follows.
    virtual Read Receive(const uint8_t*& data, size_t& length) = 0;

    // Passes on the client's end once what was sent has gone.
    void ShutdownSend();
    // The connection has been quiet: the read buffer goes back to the pool.
    void Quieten() { socket.Quieten(); }
    void Close();

    bool Connected() const { return connected; }
    const std::string& Error() const { return error; }
    // When bytes last came from the far side, whole data or not: through the server a chunk
    // may take long to complete, and the connection is alive meanwhile.
    DWORD LastArrival() const { return socket.LastArrival(); }

protected:
    FarEnd(ServingContext& context, Events& events, const NetAddress& destination,
           std::shared_ptr<const ServingState> state);
    ~FarEnd() override = default;

    // Sends bytes, holding a copy when the connection is not made yet.
    Progress Write(const uint8_t* data, size_t length, LoopObject& lender);
    // The connection is made: tell the owner and send what waited for it.
    void MadeConnection();
    void Failed(const std::string& why);

    void OnReadable(AsyncSocket& socket) override;
    void OnWritten(AsyncSocket& socket, bool ok) override;

    ServingContext& context;
    Events& events;
    const NetAddress destination;
    const std::shared_ptr<const ServingState> state;
    std::shared_ptr<LookupTicket> lookup;  // a name being resolved
    AsyncSocket socket;
    bool connected = false;
    bool closed = false;
    bool ownerWaiting = false;  // the last Receive said Wait
    bool shutdownWanted = false;
    bool writeQueued = false;
    std::vector<uint8_t> queued;  // sent once connected
    std::string error;
};

// Straight to the destination, its name resolved here.
class DirectFarEnd : public FarEnd {
public:
    DirectFarEnd(ServingContext& context, Events& events, const NetAddress& destination,
                 std::shared_ptr<const ServingState> state)
        : FarEnd(context, events, destination, std::move(state)) {}

    Progress Open() override;
    Progress Send(const uint8_t* data, size_t length, LoopObject& lender) override {
        return Write(data, length, lender);
    }
    Read Receive(const uint8_t*& data, size_t& length) override;

private:
    void OnConnected(AsyncSocket& socket, int error) override;
    // Resolves the destination's name on a lookup thread; OnLookedUp follows. False when no
    // thread could take it (Error says so).
    bool LookUp();
    void OnLookedUp(std::vector<ResolvedAddress> found, int code);
    // Whether one of the addresses is the agent's own port.
    bool LeadsToOwnPort(const std::vector<ResolvedAddress>& found) const;
    // Tries the addresses left in turn.
    Progress ConnectNext();

    std::vector<ResolvedAddress> addresses;
    size_t nextAddress = 0;
    int lastCode = 0;
};

// Through the server: the Shadowsocks stream, with the address header leading the first
// chunk. Once the way back has carried enough to be a download, its chunks are opened on
// workers. No name is resolved here: the server resolves it.
class ServerFarEnd : public FarEnd, public DownloadPipeline::Events {
public:
    // `salt` is this connection's random salt.
    ServerFarEnd(ServingContext& context, FarEnd::Events& events, const NetAddress& destination,
                 std::shared_ptr<const ServingState> state, const std::vector<uint8_t>& salt);
    ~ServerFarEnd() override;

    Progress Open() override;
    Progress Send(const uint8_t* data, size_t length, LoopObject& lender) override;
    Read Receive(const uint8_t*& data, size_t& length) override;

private:
    void OnConnected(AsyncSocket& socket, int error) override;
    void OnReadable(AsyncSocket& socket) override;
    void OnWritten(AsyncSocket& socket, bool ok) override;
    void OnBatchReady() override;

    ss::StreamSealer sealer;
    ss::StreamOpener opener;
    std::vector<uint8_t> header;  // until it is sent
    std::vector<uint8_t> sealed;  // being sent
    std::vector<uint8_t> plain;   // handed to the reader
    int64_t receivedHere = 0;
    std::unique_ptr<DownloadPipeline> pipeline;
};
