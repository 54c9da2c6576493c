#include <gtest/gtest.h>

#include <string>

#include "link/link_frame.h"

namespace {

std::string Header(int32_t length) {
    const auto raw = static_cast<uint32_t>(length);
    return std::string{static_cast<char>(raw & 0xFF), static_cast<char>((raw >> 8) & 0xFF),
                       static_cast<char>((raw >> 16) & 0xFF), static_cast<char>((raw >> 24) & 0xFF)};
}

TEST(LinkFrame, EncodesLittleEndianLengthThenPayload) {
    const std::string stop = R"({"Flag":"xvorpipepack","Packtype":"0","Packcontent":"1"})";
    const std::string frame = link::EncodeFrame(stop);
    ASSERT_EQ(frame.size(), 60u);
    EXPECT_EQ(frame.substr(0, 4), std::string("\x38\x00\x00\x00", 4));
    EXPECT_EQ(frame.substr(4), stop);
}

TEST(LinkFrame, FramesSplitAnywhereOrJoinedComeOutWhole) {
    const std::string stream = link::EncodeFrame("first") + link::EncodeFrame("{}") + link::EncodeFrame("third!");
    for (size_t piece : {size_t{1}, size_t{3}, size_t{5}, stream.size()}) {
        link::FrameReader reader;
        std::vector<std::string> frames;
        std::string payload;
        for (size_t at = 0; at < stream.size(); at += piece) {
            reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
            while (reader.Next(payload) == link::FrameReader::Event::Frame) frames.push_back(payload);
        }
        EXPECT_EQ(frames, (std::vector<std::string>{"first", "{}", "third!"})) << "piece " << piece;
    }
}

TEST(LinkFrame, ALengthOutsideOneToTheLimitBreaksTheStreamForGood) {
    for (int32_t length : {0, -1, -5, link::kMaxFrameLength + 1, 0x7FFFFFFF}) {
        link::FrameReader reader;
        std::string payload;
        const std::string data = Header(length) + link::EncodeFrame("later");
        reader.Feed(data.data(), data.size());
        EXPECT_EQ(reader.Next(payload), link::FrameReader::Event::Broken) << length;
        EXPECT_EQ(reader.Next(payload), link::FrameReader::Event::Broken);
    }
    // A frame of exactly the limit is still taken.
    link::FrameReader atLimit;
    std::string payload;
    const std::string big = link::EncodeFrame(std::string(link::kMaxFrameLength, 'y'));
    atLimit.Feed(big.data(), big.size());
    EXPECT_EQ(atLimit.Next(payload), link::FrameReader::Event::Frame);
    EXPECT_EQ(payload.size(), static_cast<size_t>(link::kMaxFrameLength));
}

}  // namespace
