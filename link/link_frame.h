#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Frames of the agent link, both ways: a 4-byte little-endian length, then that many
// payload bytes.
namespace link {

// The longest payload either side accepts. A length outside 1..kMaxFrameLength means the
// stream can no longer be trusted: the link is closed.
constexpr int32_t kMaxFrameLength = 1024 * 1024;

std::string EncodeFrame(const std::string& payload);

// Cuts a received byte stream into frames. Feed it what arrives, then take the events.
class FrameReader {
public:
    enum class Event {
        None,    // needs more bytes
        Frame,   // `payload` holds one frame
        Broken,  // a length below 1 or above the limit: close the link
    };

    void Feed(const char* data, size_t length);
    // The next event; Frame fills `payload`. After Broken every call returns Broken.
    Event Next(std::string& payload);

private:
    std::string pending;
    size_t offset = 0;
    bool broken = false;
};

}  // namespace link
