#include "agent/download_pipeline.h"

#include <cstring>

namespace {
constexpr size_t kBatchBytes = 256 * 1024;
// Room for the part of a chunk carried over besides a full receive.
constexpr size_t kCarryRoom = 2 + ss::kMaxPayload + 2 * ss::kTagSize + 64;
constexpr size_t kCipherRoom = kBatchBytes + kCarryRoom;
constexpr int kOpeners = 2;
}  // namespace

DownloadPipeline::DownloadPipeline(SOCKET connected, ss::ChunkScanner& framing, std::vector<uint8_t> carried)
    : socket(connected), scanner(framing), carry(std::move(carried)) {}

DownloadPipeline::~DownloadPipeline() {
    std::unique_lock<std::mutex> guard(lock);
    stopping = true;
    room.notify_all();
    work.notify_all();
    ended.wait(guard, [this] { return running == 0; });
}

bool DownloadPipeline::Start(WorkerPool& pool) {
    // The openers first: a batch received is then sure to be opened.
    for (int i = 0; i <= kOpeners; ++i) {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++running;
        }
        const bool started = i < kOpeners ? pool.Run([this] { Open(); }) : pool.Run([this] { Receive(); });
        if (!started) {
            TaskEnded();
            Finish(Next::Failed);
            return false;
        }
    }
    return true;
}

void DownloadPipeline::TaskEnded() {
    // The last touch of this object: the destructor waits for the count under the lock.
    std::lock_guard<std::mutex> guard(lock);
    if (--running == 0) ended.notify_all();
}

void DownloadPipeline::Finish(Next kind) {
    std::lock_guard<std::mutex> guard(lock);
    if (finished) return;
    finished = true;
    finish = kind;
    ready.notify_all();
    work.notify_all();
}

void DownloadPipeline::Receive() {
    while (true) {
        uint64_t index;
        {
            std::unique_lock<std::mutex> guard(lock);
            room.wait(guard, [this] { return stopping || finished || received < released + kSlots; });
            if (stopping || finished) break;
            index = received;
        }
        Batch& batch = slots[index % kSlots];
        if (!Fill(batch)) break;
        std::lock_guard<std::mutex> guard(lock);
        if (stopping || finished) break;
        ++received;
        work.notify_one();
    }
    TaskEnded();
}

bool DownloadPipeline::Fill(Batch& batch) {
    if (!batch.cipher) {
        batch.cipher.reset(new uint8_t[kCipherRoom]);
        batch.plain.reset(new uint8_t[kCipherRoom]);
    }
    uint8_t* cipher = batch.cipher.get();
    std::memcpy(cipher, carry.data(), carry.size());
    size_t filled = carry.size();
    size_t scanned = 0;
    batch.chunks.clear();
    batch.plainSize = 0;
    // Hand the batch on as soon as it holds a whole chunk: a slow stream waits for nothing more.
    while (true) {
        const int got = recv(socket, reinterpret_cast<char*>(cipher + filled), static_cast<int>(kCipherRoom - filled), 0);
        if (got <= 0) {
            Finish(got == 0 ? Next::End : Next::Failed);
            return false;
        }
        filled += static_cast<size_t>(got);
        const size_t first = batch.chunks.size();
        size_t used = 0;
        if (!scanner.Scan(cipher + scanned, filled - scanned, used, batch.chunks, batch.plainSize)) {
            Finish(Next::Forged);
            return false;
        }
        for (size_t i = first; i < batch.chunks.size(); ++i) batch.chunks[i].cipherAt += scanned;
        scanned += used;
        if (!batch.chunks.empty()) break;
    }
    carry.assign(cipher + scanned, cipher + filled);
    return true;
}

void DownloadPipeline::Open() {
    std::unique_ptr<ss::AeadKey> key;
    std::unique_lock<std::mutex> guard(lock);
    while (true) {
        work.wait(guard, [this] { return stopping || finished || claimed < received; });
        if (stopping) break;
        if (claimed == received) {
            if (finished) break;
            continue;
        }
        Batch& batch = slots[claimed++ % kSlots];
        guard.unlock();
        // The subkey is in before the first batch is handed on.
        if (!key) key = std::make_unique<ss::AeadKey>(scanner.Kind(), scanner.Subkey());
        const bool opened =
            ss::OpenChunks(*key, batch.cipher.get(), batch.chunks.data(), batch.chunks.size(), batch.plain.get());
        guard.lock();
        batch.opened = true;
        batch.forged = !opened;
        ready.notify_all();
    }
    guard.unlock();
    TaskEnded();
}

DownloadPipeline::Next DownloadPipeline::Take(const uint8_t*& data, size_t& length) {
    std::unique_lock<std::mutex> guard(lock);
    if (holding) {
        slots[released % kSlots].opened = false;
        ++released;
        holding = false;
        room.notify_one();
    }
    ready.wait(guard, [this] {
        return (released < received && slots[released % kSlots].opened) || (finished && released == received);
    });
    if (released == received) return finish;
    const Batch& batch = slots[released % kSlots];
    if (batch.forged) return Next::Forged;
    holding = true;
    data = batch.plain.get();
    length = batch.plainSize;
    return Next::Data;
}
