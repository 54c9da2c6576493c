/*
 * Turns the encrypted stream of one socket into plain batches, delivered in stream order although
 * several are opened at once. Receive fills a ring of slots and Dispatch sends each slot to a
 * worker, or to the loop when none takes it; Opened comes back through the mailbox, and Take hands
 * out the slot at `taking`. The counters `filling` and `taking` only grow, and modulo kSlots they
 * pick the slot.
 */
#include "agent/download_pipeline.h"

#include <cstring>

namespace {
constexpr size_t kBatchBytes = 1024 * 1024;
// Room for the part of a chunk carried over besides a full receive.
constexpr size_t kCarryRoom = 2 + ss::kMaxPayload + 2 * ss::kTagSize + 64;
constexpr size_t kCipherRoom = kBatchBytes + kCarryRoom;
}  // namespace

DownloadPipeline::DownloadPipeline(LoopObject& holder, Events& listener, AsyncSocket& connected,
                                   ss::ChunkScanner& framing, std::vector<uint8_t> carried, WorkerPool& workers)
    : owner(holder),
      events(listener),
      socket(connected),
      scanner(framing),
      pool(workers),
      mailbox(holder.Loop().Mailbox()),
      carry(std::move(carried)) {
    // An end or failure met here raises no event; the owner learns of it from Take.
    Receive();
}

void DownloadPipeline::OnReadable() {
    waitingToRead = false;
    Receive();
    // The reader may be waiting for the end rather than for a batch.
    if (finished && taking == filling) events.OnBatchReady();
}

void DownloadPipeline::Finish(Next kind) {
    // The first reason stands; Take reports it once the batches before it are gone.
    if (finished) return;
    finished = true;
    finish = kind;
}

void DownloadPipeline::Receive() {
    // With `taking` at 5, batches 5 to 8 may be in flight; at `filling` 9 receiving stops until
    // Take frees a slot.
    while (!finished && !waitingToRead && filling < taking + kSlots) {
        Batch& batch = slots[filling % kSlots];
        if (batch.state == SlotState::Free) {
            if (!batch.cipher) {
                batch.cipher.reset(new uint8_t[kCipherRoom]);
                batch.plain.reset(new uint8_t[kCipherRoom]);
            }
            std::memcpy(batch.cipher.get(), carry.data(), carry.size());
            batch.filled = carry.size();
            batch.scanned = 0;
            batch.plainSize = 0;
            batch.chunks.clear();
            batch.forged = false;
            batch.state = SlotState::Filling;
            carry.clear();
        }
        size_t got = 0;
        switch (socket.ReceiveInto(batch.cipher.get() + batch.filled, kCipherRoom - batch.filled, got)) {
        case AsyncSocket::Read::Wait: waitingToRead = true; return;
        case AsyncSocket::Read::End: Finish(Next::End); return;
        case AsyncSocket::Read::Failed: Finish(Next::Failed); return;
        case AsyncSocket::Read::Data: break;
        }
        batch.filled += got;
        const size_t first = batch.chunks.size();
        size_t used = 0;
        if (!scanner.Scan(batch.cipher.get() + batch.scanned, batch.filled - batch.scanned, used, batch.chunks,
                          batch.plainSize)) {
            Finish(Next::Forged);
            return;
        }
        // The scanner counts from where this scan began, so an offset of 34 after 3000 scanned
        // bytes becomes 3034 in the whole buffer.
        for (size_t i = first; i < batch.chunks.size(); ++i) batch.chunks[i].cipherAt += batch.scanned;
        batch.scanned += used;
        // Hand the batch on as soon as it holds a whole chunk: a slow stream waits for nothing more.
        if (batch.chunks.empty()) continue;
        // With 5000 bytes filled and 4200 scanned, the last 800 open the next slot's buffer.
        carry.assign(batch.cipher.get() + batch.scanned, batch.cipher.get() + batch.filled);
        ++filling;
        Dispatch(batch);
    }
}

void DownloadPipeline::Dispatch(Batch& batch) {
    batch.state = SlotState::Opening;
    owner.Hold();
    // Copied on the loop, so the worker never touches the scanner, which goes on reading later
    // batches.
    const std::vector<uint8_t> subkey = scanner.Subkey();
    const ss::AeadKind kind = scanner.Kind();
    auto open = [this, &batch, subkey, kind] {
        // Each slot keeps its own key, so workers running side by side share none.
        if (!batch.key) batch.key = std::make_unique<ss::AeadKey>(kind, subkey);
        return ss::OpenChunks(*batch.key, batch.cipher.get(), batch.chunks.data(), batch.chunks.size(),
                              batch.plain.get());
    };
    const bool queued = pool.Run([this, &batch, open, mailbox = mailbox] {
        const bool ok = open();
        // The owner is held, so the loop is still there to take the answer.
        mailbox->Post([this, &batch, ok] { Opened(batch, ok); });
    });
    // Without a worker the loop opens the batch itself, after what it is doing now.
    if (!queued) mailbox->Post([this, &batch, open] { Opened(batch, open()); });
}

void DownloadPipeline::Opened(Batch& batch, bool ok) {
    batch.state = SlotState::Opened;
    batch.forged = !ok;
    // Worked out before the callback, since Take may move `taking`. A batch finished out of turn
    // raises no event; Take finds it opened later.
    const bool next = &batch == &slots[taking % kSlots];
    // Kept in a local so that nothing after the callback reads a member of this pipeline.
    LoopObject& holder = owner;
    if (next) events.OnBatchReady();
    holder.Release();
}

DownloadPipeline::Next DownloadPipeline::Take(const uint8_t*& data, size_t& length) {
    // The reader's last batch is given back only now, which may let a full ring receive again.
    if (holding) {
        slots[taking % kSlots].state = SlotState::Free;
        ++taking;
        holding = false;
        Receive();
    }
    if (taking < filling) {
        Batch& batch = slots[taking % kSlots];
        if (batch.state != SlotState::Opened) return Next::Wait;
        // The slot is neither held nor passed, so every later call answers Forged too.
        if (batch.forged) return Next::Forged;
        holding = true;
        data = batch.plain.get();
        length = batch.plainSize;
        return Next::Data;
    }
    return finished ? finish : Next::Wait;
}
