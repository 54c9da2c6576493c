#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Frames of the agent link: a 4-byte little-endian length, then that many payload bytes.
namespace link {

// Frames longer than this are never held in memory: their payload is skipped.
constexpr uint32_t kMaxFrameLength = 1024 * 1024;

std::string EncodeFrame(const std::string& payload);

// Cuts a received byte stream into frames. Feed it what arrives, then take the events.
class FrameReader {
public:
    enum class Event {
        None,        // needs more bytes
        Frame,       // `payload` holds one frame
        Oversized,   // a frame above the limit was announced; its payload is being skipped
        Broken,      // a length below 1: the stream cannot be trusted any more
    };

    void Feed(const char* data, size_t length);
    // The next event; Frame fills `payload`. After Broken every call returns Broken.
    Event Next(std::string& payload);

private:
    std::string pending;
    size_t offset = 0;
    uint64_t toSkip = 0;
    bool broken = false;
};

}  // namespace link
