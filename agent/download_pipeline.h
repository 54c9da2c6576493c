#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "agent/async_socket.h"
#include "agent/event_loop.h"
#include "agent/ss_aead.h"
#include "agent/ss_chunks.h"
#include "agent/worker_pool.h"

// The way back of a busy connection through the server, spread so that opening the chunks
// holds up neither receiving nor sending: the loop receives batches and reads their framing,
// workers open the payloads of successive batches side by side, and the loop hands the plain
// batches on in order. A few batches in flight bound the memory. Loop thread only; a batch
// being opened belongs to its worker, which holds the owner.
class DownloadPipeline {
public:
    enum class Next { Data, Wait, End, Failed, Forged };

    class Events {
    public:
        // The batch Take waits for is ready, or the stream has ended.
        virtual void OnBatchReady() = 0;

    protected:
        ~Events() = default;
    };

    // `scanner` holds the framing of the stream so far and `carried` the bytes received but
    // not yet taken; from now on the pipeline alone reads `socket`.
    DownloadPipeline(LoopObject& owner, Events& events, AsyncSocket& socket, ss::ChunkScanner& scanner,
                     std::vector<uint8_t> carried, WorkerPool& pool);
    DownloadPipeline(const DownloadPipeline&) = delete;
    DownloadPipeline& operator=(const DownloadPipeline&) = delete;

    // The next plain batch, `data` valid until the next call; Wait: OnBatchReady follows.
    Next Take(const uint8_t*& data, size_t& length);
    // The socket has something to read.
    void OnReadable();

private:
    enum class SlotState { Free, Filling, Opening, Opened };
    struct Batch {
        std::unique_ptr<uint8_t[]> cipher;
        std::unique_ptr<uint8_t[]> plain;
        std::unique_ptr<ss::AeadKey> key;  // the opening worker's
        std::vector<ss::PayloadChunk> chunks;
        size_t filled = 0;   // cipher bytes in
        size_t scanned = 0;  // cipher bytes whose framing is read
        size_t plainSize = 0;
        SlotState state = SlotState::Free;
        bool forged = false;
    };

    // Receives into free slots until the socket has nothing more or every slot is taken.
    void Receive();
    void Dispatch(Batch& batch);
    void Opened(Batch& batch, bool ok);
    void Finish(Next kind);

    LoopObject& owner;
    Events& events;
    AsyncSocket& socket;
    ss::ChunkScanner& scanner;
    WorkerPool& pool;
    std::shared_ptr<LoopMailbox> mailbox;
    std::vector<uint8_t> carry;  // the part of a chunk after the last batch

    static constexpr size_t kSlots = 4;
    Batch slots[kSlots];
    uint64_t filling = 0;  // the batch being received
    uint64_t taking = 0;   // the batch the reader takes next
    bool holding = false;  // the reader has the batch at `taking`
    bool waitingToRead = false;
    bool finished = false;  // no batch follows `filling`
    Next finish = Next::End;
};
