#pragma once
#include <winsock2.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "agent/ss_chunks.h"
#include "agent/worker_pool.h"

// The way back of a busy connection through the server, spread over threads so that opening
// the chunks holds up neither receiving nor sending: one thread receives batches and reads
// their framing, two open the payloads of successive batches side by side, and the reader
// takes the plain batches in order. A few batches in flight bound the memory.
class DownloadPipeline {
public:
    enum class Next { Data, End, Failed, Forged };

    // `scanner` holds the framing of the stream so far and `carried` the bytes received but
    // not yet taken; from now on the pipeline's threads alone read the socket.
    DownloadPipeline(SOCKET socket, ss::ChunkScanner& scanner, std::vector<uint8_t> carried);
    // Waits for its threads: the socket must be shut down first unless the stream has ended.
    ~DownloadPipeline();
    DownloadPipeline(const DownloadPipeline&) = delete;
    DownloadPipeline& operator=(const DownloadPipeline&) = delete;

    // False when the threads could not be started.
    bool Start(WorkerPool& pool);

    // The next plain batch; `data` stays valid until the next call.
    Next Take(const uint8_t*& data, size_t& length);

private:
    struct Batch {
        std::unique_ptr<uint8_t[]> cipher;
        std::unique_ptr<uint8_t[]> plain;
        std::vector<ss::PayloadChunk> chunks;
        size_t plainSize = 0;
        bool opened = false;
        bool forged = false;
    };

    void Receive();
    // Fills one batch with whole chunks; false at the end of the stream, which is then set.
    bool Fill(Batch& batch);
    void Open();
    void Finish(Next kind);
    void TaskEnded();

    SOCKET socket;
    ss::ChunkScanner& scanner;
    std::vector<uint8_t> carry;  // the receiver's: the part of a chunk after the last batch

    static constexpr size_t kSlots = 6;
    Batch slots[kSlots];

    std::mutex lock;
    std::condition_variable room;   // the receiver waits for a free slot
    std::condition_variable work;   // the openers wait for a batch
    std::condition_variable ready;  // the reader waits for the next batch opened
    std::condition_variable ended;  // the destructor waits for the threads
    uint64_t received = 0;          // batches the receiver has handed in
    uint64_t claimed = 0;           // batches an opener has taken
    uint64_t released = 0;          // batches the reader is done with
    bool holding = false;           // the reader has the batch at `released`
    bool finished = false;          // no batch follows `received`
    Next finish = Next::End;
    bool stopping = false;
    int running = 0;
};
