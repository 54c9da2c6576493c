/*
 * Packs a payload behind a 4-byte length and cuts a received byte stream back into payloads. Feed
 * appends whatever arrived, in pieces of any size, and Next takes out one frame per call until it
 * answers None. `offset` marks how much of `pending` is consumed; once a length is out of range,
 * Feed ignores input and Next keeps answering Broken.
 */
#include "link/link_frame.h"

namespace link {

std::string EncodeFrame(const std::string& payload) {
    const uint32_t length = static_cast<uint32_t>(payload.size());
    std::string frame;
    frame.reserve(4 + payload.size());
    // Lowest byte first: a length of 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    frame += payload;
    return frame;
}

void FrameReader::Feed(const char* data, size_t length) {
    if (broken) return;
    if (offset > 0 && offset == pending.size()) {
        pending.clear();
        offset = 0;
    }
    pending.append(data, length);
}

FrameReader::Event FrameReader::Next(std::string& payload) {
    if (broken) return Event::Broken;
    const size_t available = pending.size() - offset;
    if (available < 4) return Event::None;
    const auto* head = reinterpret_cast<const unsigned char*>(pending.data() + offset);
    const uint32_t raw = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
    const int32_t length = static_cast<int32_t>(raw);
    // As a signed number, a length of 0x80000000 or more is negative and fails the lower bound.
    // Zero fails too, so an empty payload must not be sent.
    if (length < 1 || length > kMaxFrameLength) {
        broken = true;
        pending.clear();
        offset = 0;
        return Event::Broken;
    }
    // The header stays unconsumed until the whole payload is there, and the next call reads it
    // again.
    if (available - 4 < static_cast<size_t>(length)) return Event::None;
    payload.assign(pending, offset + 4, static_cast<size_t>(length));
    offset += 4 + static_cast<size_t>(length);
    if (offset == pending.size()) {
        pending.clear();
        offset = 0;
    } else if (offset > 64 * 1024) {
        // Erasing moves the remaining bytes forward, so it waits until more than 64 KiB is
        // consumed.
        pending.erase(0, offset);
        offset = 0;
    }
    return Event::Frame;
}

}  // namespace link
