#include <gtest/gtest.h>

#include <winsock2.h>

#include <string>
#include <thread>
#include <vector>

#include "agent/download_pipeline.h"
#include "agent/socket.h"
#include "agent/ss_stream.h"

namespace {

class Winsock {
public:
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

// A connected pair of loopback sockets.
void ConnectedPair(Socket& ours, Socket& theirs) {
    Socket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int size = sizeof address;
    getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &size);
    ASSERT_EQ(listen(listener.Get(), 1), 0);
    theirs = Socket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_EQ(connect(theirs.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ours = Socket(accept(listener.Get(), nullptr, nullptr));
    ASSERT_TRUE(ours.Valid());
}

struct Case {
    const char* cipher;
    bool tampered;  // one byte of a late payload flipped
};

class Pipeline : public ::testing::TestWithParam<Case> {};

// A stream taken over from the one-thread opener after its start arrives whole and in order
// across batches and odd-sized sends; a forged chunk ends it with nothing of that chunk.
TEST_P(Pipeline, CarriesOnWhereTheOpenerStoppedAndKeepsOrder) {
    Winsock winsock;
    ss::CipherSpec spec;
    ASSERT_TRUE(ss::FindCipher(GetParam().cipher, spec));
    const auto key = ss::MasterKey("pw", spec.keySize);
    std::vector<uint8_t> data(3 * 1024 * 1024 + 12345);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 11));
    ss::StreamSealer sealer(spec, key, std::vector<uint8_t>(spec.keySize, 7));
    std::vector<uint8_t> sealed;
    for (size_t at = 0; at < data.size(); at += 5000) sealer.Seal(&data[at], std::min<size_t>(5000, data.size() - at), sealed);
    if (GetParam().tampered) sealed[sealed.size() - 100000] ^= 1;

    // The opener takes a start that ends inside a chunk.
    const size_t head = 100001;
    ss::StreamOpener opener(spec, key);
    std::vector<uint8_t> opened;
    ASSERT_TRUE(opener.Open(sealed.data(), head, opened));

    Socket ours, theirs;
    ConnectedPair(ours, theirs);
    // Pieces alone on the wire, cut inside lengths and inside payloads, then large ones.
    std::vector<size_t> cuts;
    const size_t chunk = 5000 + 2 + 2 * ss::kTagSize;
    for (size_t k = 30; k < 60; ++k)
        for (size_t offset : {size_t{9}, size_t{18}, size_t{18 + 2500}, chunk})
            cuts.push_back(spec.keySize + k * chunk + offset);
    for (size_t at = cuts.back() + 700000; at < sealed.size(); at += 700000) cuts.push_back(at);
    cuts.push_back(sealed.size());
    std::thread sender([&] {
        size_t at = head;
        for (size_t cut : cuts) {
            if (!SendAll(theirs.Get(), &sealed[at], cut - at)) break;
            if (cut - at < 5000) Sleep(2);
            at = cut;
        }
        shutdown(theirs.Get(), SD_SEND);
    });
    WorkerPool pool;
    DownloadPipeline::Next next;
    {
        DownloadPipeline pipeline(ours.Get(), opener.Scanner(), std::move(opener.Pending()));
        ASSERT_TRUE(pipeline.Start(pool));
        const uint8_t* plain = nullptr;
        size_t length = 0;
        while ((next = pipeline.Take(plain, length)) == DownloadPipeline::Next::Data) opened.insert(opened.end(), plain, plain + length);
    }
    sender.join();
    if (GetParam().tampered) {
        EXPECT_EQ(next, DownloadPipeline::Next::Forged);
        ASSERT_LT(opened.size(), data.size() - 100000 + 16 * 1024);
        EXPECT_TRUE(std::equal(opened.begin(), opened.end(), data.begin()));
    } else {
        EXPECT_EQ(next, DownloadPipeline::Next::End);
        EXPECT_EQ(opened, data);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Pipeline,
                         ::testing::Values(Case{"chacha20-ietf-poly1305", false}, Case{"aes-128-gcm", false},
                                           Case{"chacha20-ietf-poly1305", true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.cipher;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name + (info.param.tampered ? "_tampered" : "");
                         });

// A reader that stops taking (its client went away) leaves threads blocked on a full queue
// and on the socket: shutting the socket down and dropping the pipeline ends them.
TEST(Pipeline, EndsWhenDroppedMidStream) {
    Winsock winsock;
    ss::CipherSpec spec;
    ASSERT_TRUE(ss::FindCipher("chacha20-ietf-poly1305", spec));
    const auto key = ss::MasterKey("pw", spec.keySize);
    ss::StreamSealer sealer(spec, key, std::vector<uint8_t>(spec.keySize, 1));
    const std::vector<uint8_t> block(1024 * 1024, 5);
    Socket ours, theirs;
    ConnectedPair(ours, theirs);
    std::thread sender([&] {
        for (int i = 0; i < 64; ++i) {
            std::vector<uint8_t> sealed;
            sealer.Seal(block.data(), block.size(), sealed);
            if (!SendAll(theirs.Get(), sealed.data(), sealed.size())) break;
        }
    });
    WorkerPool pool;
    ss::StreamOpener opener(spec, key);
    {
        DownloadPipeline pipeline(ours.Get(), opener.Scanner(), {});
        ASSERT_TRUE(pipeline.Start(pool));
        const uint8_t* plain = nullptr;
        size_t length = 0;
        ASSERT_EQ(pipeline.Take(plain, length), DownloadPipeline::Next::Data);
        Sleep(200);  // the queue fills up meanwhile
        shutdown(ours.Get(), SD_BOTH);
    }
    ours.Close();
    sender.join();
}

}  // namespace
