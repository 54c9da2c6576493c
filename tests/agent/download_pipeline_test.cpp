#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "agent/async_socket.h"
#include "agent/download_pipeline.h"
#include "agent/ss_stream.h"
#include "tests/agent/loop_support.h"

namespace {

// Takes a stream from the pipeline as a client's connection would, writing nothing back, and
// tells the test thread how it ended.
class Reader : public LoopObject, public AsyncSocket::Events, public DownloadPipeline::Events {
public:
    // What it takes goes to `opened`, how it ended to `ended`.
    Reader(EventLoop& loop, ss::StreamOpener& opener, WorkerPool& pool, SOCKET socket, bool stopEarly,
           std::vector<uint8_t>& opened, std::promise<DownloadPipeline::Next>& ended)
        : LoopObject(loop), socket(*this, *this, buffers), stopEarly(stopEarly), opened(opened), ended(ended) {
        EXPECT_TRUE(this->socket.Adopt(socket));
        pipeline = std::make_unique<DownloadPipeline>(*this, *this, this->socket, opener.Scanner(),
                                                      std::move(opener.Pending()), pool);
        Pump();
    }

private:
    void OnReadable(AsyncSocket&) override { pipeline->OnReadable(); }
    void OnWritten(AsyncSocket&, bool) override {}
    void OnConnected(AsyncSocket&, int) override {}
    void OnBatchReady() override {
        if (!done) Pump();
    }

    void Pump() {
        while (!done) {
            const uint8_t* data = nullptr;
            size_t length = 0;
            const DownloadPipeline::Next next = pipeline->Take(data, length);
            if (next == DownloadPipeline::Next::Wait) return;
            if (next == DownloadPipeline::Next::Data) opened.insert(opened.end(), data, data + length);
            if (next != DownloadPipeline::Next::Data || stopEarly) {
                // Batches may still be opening on workers: they hold this object, and with it
                // the pipeline, until they are done.
                done = true;
                socket.Close();
                ended.set_value(next);
                Release();
                return;
            }
        }
    }

    BufferPool buffers;
    AsyncSocket socket;
    std::unique_ptr<DownloadPipeline> pipeline;
    bool stopEarly;
    bool done = false;
    std::vector<uint8_t>& opened;
    std::promise<DownloadPipeline::Next>& ended;
};

struct Case {
    const char* cipher;
    bool tampered;  // one byte of a late payload flipped
};

class Pipeline : public ::testing::TestWithParam<Case> {};

}  // namespace

// A stream taken over from the opener on the loop after its start arrives whole and in order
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
    std::vector<uint8_t> start;
    ASSERT_TRUE(opener.Open(sealed.data(), head, start));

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
    WorkerPool pool(2);
    LoopThread thread;
    std::vector<uint8_t> opened = start;
    std::promise<DownloadPipeline::Next> ending;
    std::future<DownloadPipeline::Next> ended = ending.get_future();
    thread.Run([&] { new Reader(thread.Loop(), opener, pool, ours.Release(), false, opened, ending); });
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const DownloadPipeline::Next next = ended.get();
    sender.join();
    thread.Finish();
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

// A reader that stops taking mid-stream (its client went away) closes the socket while
// batches are still being received and opened: the loop ends once the workers are done.
TEST(Pipeline, EndsWhenDroppedMidStream) {
    Winsock winsock;
    ss::CipherSpec spec;
    ASSERT_TRUE(ss::FindCipher("chacha20-ietf-poly1305", spec));
    const auto key = ss::MasterKey("pw", spec.keySize);
    ss::StreamSealer sealer(spec, key, std::vector<uint8_t>(spec.keySize, 1));
    const std::vector<uint8_t> block(1024 * 1024, 5);
    Socket ours, theirs;
    ConnectedPair(ours, theirs);
    // The sender waits for room a short while at a time: a blocking send under Wine need not
    // wake when the other end goes.
    u_long nonBlocking = 1;
    ioctlsocket(theirs.Get(), FIONBIO, &nonBlocking);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 0; i < 64 && !stop; ++i) {
            std::vector<uint8_t> sealed;
            sealer.Seal(block.data(), block.size(), sealed);
            for (size_t at = 0; at < sealed.size() && !stop;) {
                const int sent = send(theirs.Get(), reinterpret_cast<const char*>(&sealed[at]),
                                      static_cast<int>(sealed.size() - at), 0);
                if (sent > 0) {
                    at += static_cast<size_t>(sent);
                } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
                    fd_set writable;
                    FD_ZERO(&writable);
                    FD_SET(theirs.Get(), &writable);
                    timeval wait{0, 100000};
                    select(0, nullptr, &writable, nullptr, &wait);
                } else {
                    return;
                }
            }
        }
    });
    WorkerPool pool(2);
    ss::StreamOpener opener(spec, key);
    LoopThread thread;
    std::vector<uint8_t> opened;
    std::promise<DownloadPipeline::Next> ending;
    std::future<DownloadPipeline::Next> ended = ending.get_future();
    thread.Run([&] { new Reader(thread.Loop(), opener, pool, ours.Release(), true, opened, ending); });
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(ended.get(), DownloadPipeline::Next::Data);
    thread.Finish();
    stop = true;
    sender.join();
}
