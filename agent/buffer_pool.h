#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class BufferPool;

// A read buffer on loan from the pool; it goes back when this ends.
class PooledBuffer {
public:
    PooledBuffer() = default;
    PooledBuffer(PooledBuffer&& other) noexcept { *this = std::move(other); }
    PooledBuffer& operator=(PooledBuffer&& other) noexcept;
    ~PooledBuffer() { Return(); }

    uint8_t* Data() const { return data.get(); }
    size_t Size() const { return size; }
    explicit operator bool() const { return data != nullptr; }
    void Return();

private:
    friend class BufferPool;
    BufferPool* pool = nullptr;
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

// Read buffers of two sizes, kept for reuse: a freed 256 KB block goes back to the system, and
// taking it again costs fresh page mappings (dear under Wine). A connection holds one only
// while a read waits or bytes are on their way, so idle connections hold none; a burst of new
// connections takes small ones, and large ones are for connections that fill small ones, only
// so many at once. Loop thread only.
class BufferPool {
public:
    static constexpr size_t kSmall = 4 * 1024;
    static constexpr size_t kLarge = 256 * 1024;

    // Large when asked and one may be lent, else small.
    PooledBuffer Take(bool large);

private:
    friend class PooledBuffer;
    void Give(std::unique_ptr<uint8_t[]> data, size_t size);

    static constexpr size_t kLargeLent = 64;  // 16 MB
    static constexpr size_t kSmallKept = 256;
    static constexpr size_t kLargeKept = 8;
    std::vector<std::unique_ptr<uint8_t[]>> small;
    std::vector<std::unique_ptr<uint8_t[]>> large;
    size_t largeLent = 0;
};
