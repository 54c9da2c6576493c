/*
 * Lends read buffers in two sizes and keeps a bounded number of returned ones for reuse. Take
 * stamps a buffer with its pool and size; Return hands both back through Give, which sorts the
 * block by that size.
 */
#include "agent/buffer_pool.h"

PooledBuffer& PooledBuffer::operator=(PooledBuffer&& other) noexcept {
    if (this != &other) {
        Return();
        pool = other.pool;
        data = std::move(other.data);
        size = other.size;
        other.pool = nullptr;
        other.size = 0;
    }
    return *this;
}

void PooledBuffer::Return() {
    if (data && pool) pool->Give(std::move(data), size);
    data.reset();
    pool = nullptr;
    size = 0;
}

PooledBuffer BufferPool::Take(bool wantLarge) {
    PooledBuffer buffer;
    buffer.pool = this;
    const bool isLarge = wantLarge && largeLent < kLargeLent;
    std::vector<std::unique_ptr<uint8_t[]>>& kept = isLarge ? large : small;
    buffer.size = isLarge ? kLarge : kSmall;
    if (!kept.empty()) {
        buffer.data = std::move(kept.back());
        kept.pop_back();
    } else {
        // Plain new leaves the bytes unset; make_unique would zero 256 KB each time.
        buffer.data.reset(new uint8_t[buffer.size]);
    }
    if (isLarge) ++largeLent;
    return buffer;
}

void BufferPool::Give(std::unique_ptr<uint8_t[]> data, size_t size) {
    const bool isLarge = size == kLarge;
    // Counted down even when the block is freed below, since the limit is on large buffers lent,
    // not kept.
    if (isLarge) --largeLent;
    std::vector<std::unique_ptr<uint8_t[]>>& kept = isLarge ? large : small;
    if (kept.size() < (isLarge ? kLargeKept : kSmallKept)) kept.push_back(std::move(data));
}
