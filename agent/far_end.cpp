#include "agent/far_end.h"

#include <algorithm>

#include "agent/server_dialer.h"
#include "agent/socket.h"

namespace {

// Bytes back from the server after which a connection counts as a download.
constexpr int64_t kPipelineAfter = 1024 * 1024;
// Downloads opened on workers at once; any more are opened on the loop.
constexpr int kMostPipelines = 8;

// Gives back the room of a buffer that grew for a burst, so an idle connection keeps little.
void Shrink(std::vector<uint8_t>& bytes) {
    // Swapping with an empty vector frees the memory, which clear alone would keep as capacity.
    if (bytes.capacity() > BufferPool::kSmall) std::vector<uint8_t>().swap(bytes);
    else bytes.clear();
}

}  // namespace

FarEnd::FarEnd(ServingContext& shared, Events& owner, const NetAddress& where,
               std::shared_ptr<const ServingState> serving)
    : LoopObject(shared.loop),
      context(shared),
      events(owner),
      destination(where),
      state(std::move(serving)),
      socket(*this, *this, shared.buffers) {}

// Ending the send side now would cut off bytes that are still queued or being written, so the wish
// is kept and carried out by MadeConnection or OnWritten.
void FarEnd::ShutdownSend() {
    if (!connected || writeQueued || socket.Writing()) shutdownWanted = true;
    else socket.ShutdownSend();
}

void FarEnd::Close() {
    if (closed) return;
    closed = true;
    // The answer to a lookup still on its way is dropped.
    if (lookup) lookup->wanted = false;
    // The buffers stay until the end: a write to the client may still be reading them.
    socket.Close();
    // Gives up the owner's hold, which may delete this object, so nothing may follow it.
    Release();
}

// Takes one write at a time before the connection is made; a second one fails. The early bytes are
// copied, so `lender` is not held for them. An empty early write is also Pending and gets its
// OnFarEndWritten, whereas an empty write on a made connection is simply Done.
FarEnd::Progress FarEnd::Write(const uint8_t* data, size_t length, LoopObject& lender) {
    if (closed || writeQueued) return Progress::Failed;
    if (!connected) {
        queued.assign(data, data + length);
        writeQueued = true;
        return Progress::Pending;
    }
    if (length == 0) return Progress::Done;
    return socket.Send(data, length, &lender);
}

void FarEnd::MadeConnection() {
    connected = true;
    events.OnFarEndOpened(Opened::Connected);
    if (closed) return;
    if (writeQueued) {
        // Cleared before the owner is told, or a Send made from OnFarEndWritten would be refused
        // as a second queued write.
        writeQueued = false;
        const Progress progress = queued.empty() ? Progress::Done : socket.Send(queued.data(), queued.size());
        if (progress == Progress::Pending) return;  // OnWritten follows
        Shrink(queued);
        events.OnFarEndWritten(progress == Progress::Done);
        if (closed) return;
    }
    // The owner may have started another write from the callback above; in that case OnWritten
    // ends the sending later.
    if (shutdownWanted && !socket.Writing()) socket.ShutdownSend();
    if (ownerWaiting) {
        ownerWaiting = false;
        events.OnFarEndReadable();
    }
}

void FarEnd::Failed(const std::string& why) {
    error = why;
    events.OnFarEndOpened(Opened::Failed);
}

void FarEnd::OnReadable(AsyncSocket&) {
    if (closed || !ownerWaiting) return;
    // Cleared before the call, because the owner may call Receive from inside it and be told to
    // wait again.
    ownerWaiting = false;
    events.OnFarEndReadable();
}

void FarEnd::OnWritten(AsyncSocket&, bool ok) {
    if (closed) return;
    Shrink(queued);
    events.OnFarEndWritten(ok);
    if (!closed && ok && shutdownWanted && !socket.Writing()) socket.ShutdownSend();
}

bool DirectFarEnd::LookUp() {
    lookup = std::make_shared<LookupTicket>();
    // The ticket, not a hold, guards this object: a stop need not wait for a slow lookup.
    const bool started = LookUpName(context.lookups, loop.Mailbox(), lookup, destination.host, destination.port,
                                    [this](std::vector<ResolvedAddress> found, int code) {
                                        lookup.reset();
                                        if (!closed) OnLookedUp(std::move(found), code);
                                    });
    if (!started) error = "no thread to resolve " + destination.host;
    return started;
}

bool DirectFarEnd::LeadsToOwnPort(const std::vector<ResolvedAddress>& found) const {
    for (const ResolvedAddress& address : found) {
        NetAddress resolved;
        if (FromSocketAddress(address.address, resolved) && resolved.port == context.port &&
            state->own.Names(resolved))
            return true;
    }
    return false;
}

FarEnd::Progress DirectFarEnd::Open() {
    if (destination.kind == NetAddress::Kind::Domain) return LookUp() ? Progress::Pending : Progress::Failed;
    ResolvedAddress address;
    ToSocketAddress(destination, address.address, address.length);
    addresses.push_back(address);
    const Progress progress = ConnectNext();
    // The owner learns of this connection from the return value, so MadeConnection and its
    // OnFarEndOpened are not used here.
    if (progress == Progress::Done) connected = true;
    return progress;
}

void DirectFarEnd::OnLookedUp(std::vector<ResolvedAddress> found, int code) {
    if (found.empty()) {
        Failed("cannot resolve " + destination.ToString() + " error " + std::to_string(code));
        return;
    }
    if (LeadsToOwnPort(found)) {
        events.OnFarEndOpened(Opened::OwnAddress);
        return;
    }
    addresses = std::move(found);
    // ConnectNext fills in `error` itself when it fails, so the failure below is reported without
    // going through Failed.
    const Progress progress = ConnectNext();
    if (progress == Progress::Done) MadeConnection();
    else if (progress == Progress::Failed) events.OnFarEndOpened(Opened::Failed);
}

// The index moves on before each attempt, so when a pending connect fails, OnConnected calls this
// again and it resumes at the following address. With three addresses, a pending failure on the
// first continues at index 1. Addresses that fail at once are skipped in the loop, and the error
// names only the code of the last failure.
FarEnd::Progress DirectFarEnd::ConnectNext() {
    while (nextAddress < addresses.size()) {
        const ResolvedAddress& address = addresses[nextAddress++];
        int code = 0;
        const Progress progress =
            socket.Connect(reinterpret_cast<const sockaddr*>(&address.address), address.length, code);
        if (progress != Progress::Failed) return progress;
        lastCode = code;
    }
    error = "cannot connect to " + destination.ToString() + " error " + std::to_string(lastCode);
    return Progress::Failed;
}

void DirectFarEnd::OnConnected(AsyncSocket& connecting, int code) {
    if (closed) return;
    if (code == 0) {
        MadeConnection();
        return;
    }
    lastCode = code;
    connecting.Close();
    const Progress progress = ConnectNext();
    if (progress == Progress::Done) MadeConnection();
    else if (progress == Progress::Failed) events.OnFarEndOpened(Opened::Failed);
}

FarEnd::Read DirectFarEnd::Receive(const uint8_t*& data, size_t& length) {
    if (!connected) {
        ownerWaiting = true;
        return Read::Wait;
    }
    switch (socket.Receive(data, length)) {
    case AsyncSocket::Read::Data: return Read::Data;
    case AsyncSocket::Read::Wait: ownerWaiting = true; return Read::Wait;
    case AsyncSocket::Read::End: return Read::End;
    case AsyncSocket::Read::Failed: return Read::Failed;
    }
    return Read::Failed;
}

// `serving` has been moved into the base by the time the members are built, so the cipher and key
// are read from `state`.
ServerFarEnd::ServerFarEnd(ServingContext& shared, FarEnd::Events& owner, const NetAddress& where,
                           std::shared_ptr<const ServingState> serving, const std::vector<uint8_t>& salt)
    : FarEnd(shared, owner, where, std::move(serving)),
      sealer(state->server.spec, state->server.masterKey, salt),
      opener(state->server.spec, state->server.masterKey),
      header(ShadowsocksAddressHeader(where)) {}

ServerFarEnd::~ServerFarEnd() {
    // Returns the slot that Receive took when it created the pipeline.
    if (pipeline) --context.pipelines;
}

FarEnd::Progress ServerFarEnd::Open() {
    const NetAddress& server = state->server.address;
    AttachedSocket spare;
    if (context.dialer && context.dialer->Take(server, spare)) {
        socket.Adopt(spare);
        connected = true;
        return Progress::Done;
    }
    sockaddr_storage address;
    int length = 0;
    int code = WSAEAFNOSUPPORT;
    Progress progress = Progress::Failed;
    if (ToSocketAddress(server, address, length))
        progress = socket.Connect(reinterpret_cast<const sockaddr*>(&address), length, code);
    if (progress == Progress::Done) connected = true;
    if (progress == Progress::Failed)
        error = "cannot connect to " + server.ToString() + " error " + std::to_string(code);
    return progress;
}

void ServerFarEnd::OnConnected(AsyncSocket&, int code) {
    if (closed) return;
    if (code != 0) {
        Failed("cannot connect to " + state->server.address.ToString() + " error " + std::to_string(code));
        return;
    }
    MadeConnection();
}

// Seals the data into `sealed` and writes that. The previous Send must have finished, because
// clearing `sealed` would pull the bytes from under a write in progress. The traffic count covers
// the caller's plain bytes only, not the address header or what sealing adds.
FarEnd::Progress ServerFarEnd::Send(const uint8_t* data, size_t length, LoopObject&) {
    if (closed) return Progress::Failed;
    sealed.clear();
    if (!header.empty()) {
        // The address header and as much data as fits make up the first chunk.
        const size_t first = std::min(length, ss::kMaxPayload - header.size());
        header.insert(header.end(), data, data + first);
        sealer.Seal(header.data(), header.size(), sealed);
        // An empty header marks it as sent, so later calls seal data alone.
        std::vector<uint8_t>().swap(header);
        data += first;
        length -= first;
        context.traffic.sent += static_cast<int64_t>(first);
    }
    sealer.Seal(data, length, sealed);
    context.traffic.sent += static_cast<int64_t>(length);
    if (sealed.empty()) return Progress::Done;
    // The socket reads from `sealed`, not from the caller's bytes, so this object is the lender.
    const Progress progress = Write(sealed.data(), sealed.size(), *this);
    // A queued write has its own copy, so `sealed` can go; otherwise a pending write needs it
    // until OnWritten.
    if (progress != Progress::Pending || writeQueued) Shrink(sealed);
    return progress;
}

void ServerFarEnd::OnWritten(AsyncSocket& written, bool ok) {
    // Done before the owner hears of it, since the owner may Send again from the callback and fill
    // `sealed` anew.
    Shrink(sealed);
    FarEnd::OnWritten(written, ok);
}

FarEnd::Read ServerFarEnd::Receive(const uint8_t*& data, size_t& length) {
    if (pipeline) {
        switch (pipeline->Take(data, length)) {
        case DownloadPipeline::Next::Data: context.traffic.received += static_cast<int64_t>(length); return Read::Data;
        case DownloadPipeline::Next::Wait: ownerWaiting = true; return Read::Wait;
        case DownloadPipeline::Next::End: return Read::End;
        case DownloadPipeline::Next::Failed: return Read::Failed;
        case DownloadPipeline::Next::Forged: return Read::Forged;
        }
    }
    if (!connected) {
        ownerWaiting = true;
        return Read::Wait;
    }
    plain.clear();
    // Bytes from the socket may not complete a chunk and then open to nothing, so reading goes on
    // until there is plain data or the socket has no more to give.
    while (plain.empty()) {
        const uint8_t* sealedBytes = nullptr;
        size_t got = 0;
        switch (socket.Receive(sealedBytes, got)) {
        case AsyncSocket::Read::Data: break;
        case AsyncSocket::Read::Wait:
            ownerWaiting = true;
            Shrink(plain);
            return Read::Wait;
        case AsyncSocket::Read::End: return Read::End;
        case AsyncSocket::Read::Failed: return Read::Failed;
        }
        if (!opener.Open(sealedBytes, got, plain)) return Read::Forged;
    }
    context.traffic.received += static_cast<int64_t>(plain.size());
    receivedHere += static_cast<int64_t>(plain.size());
    // Reads of 16384 plain bytes reach the limit of 1048576 on the 64th. If all eight slots are
    // taken then, the test is made again on each later read, so this connection can still switch
    // when a slot comes free.
    if (receivedHere >= kPipelineAfter && context.pipelines < kMostPipelines) {
        // A download: from now on its chunks are opened on workers.
        ++context.pipelines;
        // The pipeline takes over the scanner and the sealed bytes not yet opened, and later calls
        // no longer reach `opener`. What this call has already opened is still returned from
        // `plain`.
        pipeline = std::make_unique<DownloadPipeline>(*this, *this, socket, opener.Scanner(),
                                                      std::move(opener.Pending()), context.crypto);
    }
    data = plain.data();
    length = plain.size();
    return Read::Data;
}

void ServerFarEnd::OnReadable(AsyncSocket& readable) {
    if (closed) return;
    // Sealed bytes mean nothing to the owner yet; it is woken by OnBatchReady instead.
    if (pipeline) pipeline->OnReadable();
    else FarEnd::OnReadable(readable);
}

void ServerFarEnd::OnBatchReady() {
    if (closed || !ownerWaiting) return;
    ownerWaiting = false;
    events.OnFarEndReadable();
}
