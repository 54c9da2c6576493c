#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "agent/async_socket.h"
#include "tests/agent/loop_support.h"

namespace {

// A loop object around one AsyncSocket that hands each event to the test thread.
class Probe : public LoopObject, public AsyncSocket::Events {
public:
    Probe(EventLoop& loop, std::atomic<bool>& gone) : LoopObject(loop), socket(*this, *this, buffers), gone(gone) {}

    void OnReadable(AsyncSocket&) override { Signal("readable"); }
    void OnWritten(AsyncSocket&, bool ok) override { Signal(ok ? "written" : "write failed"); }
    void OnConnected(AsyncSocket&, int error) override { Signal(error == 0 ? "connected" : "refused"); }

    // The next event, waited for on the test thread.
    std::string Next() {
        std::future<std::string> future = next.get_future();
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return "nothing";
        next = std::promise<std::string>();
        return future.get();
    }

    void Drop() {
        socket.Close();
        Release();
    }

    BufferPool buffers;
    AsyncSocket socket;

private:
    ~Probe() override { gone = true; }
    void Signal(const char* what) { next.set_value(what); }

    std::promise<std::string> next;
    std::atomic<bool>& gone;
};

}  // namespace

// A read waits for what comes, takes it and sees the end; a quiet socket gives its buffer
// back and still hears what comes next.
TEST(AsyncSocket, ReadsWhatArrivesThenTheEnd) {
    Winsock winsock;
    Socket ours, theirs;
    ConnectedPair(ours, theirs);
    std::atomic<bool> gone{false};
    LoopThread thread;
    Probe* probe = nullptr;
    std::string got;
    AsyncSocket::Read read;
    auto receive = [&] {
        thread.Run([&] {
            const uint8_t* data = nullptr;
            size_t length = 0;
            read = probe->socket.Receive(data, length);
            got.assign(reinterpret_cast<const char*>(data), length);
        });
    };
    thread.Run([&] {
        probe = new Probe(thread.Loop(), gone);
        ASSERT_TRUE(probe->socket.Adopt(ours.Release()));
    });
    receive();
    EXPECT_EQ(read, AsyncSocket::Read::Wait);
    ASSERT_EQ(send(theirs.Get(), "hello", 5, 0), 5);
    EXPECT_EQ(probe->Next(), "readable");
    receive();
    EXPECT_EQ(read, AsyncSocket::Read::Data);
    EXPECT_EQ(got, "hello");
    receive();
    EXPECT_EQ(read, AsyncSocket::Read::Wait);
    thread.Run([&] { probe->socket.Quieten(); });
    ASSERT_EQ(send(theirs.Get(), "again", 5, 0), 5);
    EXPECT_EQ(probe->Next(), "readable");
    receive();
    EXPECT_EQ(read, AsyncSocket::Read::Data);
    EXPECT_EQ(got, "again");
    shutdown(theirs.Get(), SD_SEND);
    receive();
    if (read == AsyncSocket::Read::Wait) {
        EXPECT_EQ(probe->Next(), "readable");
        receive();
    }
    EXPECT_EQ(read, AsyncSocket::Read::End);
    thread.Run([&] { probe->Drop(); });
    thread.Finish();
    EXPECT_TRUE(gone);
}

// A write the peer does not read stays in flight; closing the socket ends it, and with it the
// last hold on the owner (without cancelling, Wine keeps it waiting for the peer).
TEST(AsyncSocket, CloseEndsAWriteInFlight) {
    Winsock winsock;
    Socket ours, theirs;
    ConnectedPair(ours, theirs);
    std::atomic<bool> gone{false};
    std::vector<uint8_t> data(32 * 1024 * 1024, 7);
    LoopThread thread;
    AsyncSocket::Progress progress;
    thread.Run([&] {
        auto* probe = new Probe(thread.Loop(), gone);
        ASSERT_TRUE(probe->socket.Adopt(ours.Release()));
        progress = probe->socket.Send(data.data(), data.size());
        probe->Drop();
    });
    EXPECT_EQ(progress, AsyncSocket::Progress::Pending);
    thread.Finish();  // returns once the cancelled write has come back
    EXPECT_TRUE(gone);
}

// Connecting tells the owner how it went, also for a port where nothing listens.
TEST(AsyncSocket, ConnectsOrReportsTheRefusal) {
    Winsock winsock;
    sockaddr_in open;
    Socket listener = LoopbackListener(open);
    sockaddr_in closed;
    { Socket gone = LoopbackListener(closed); }
    std::atomic<bool> gone{false};
    LoopThread thread;
    Probe* probe = nullptr;
    for (const sockaddr_in* address : {&open, &closed}) {
        AsyncSocket::Progress progress;
        int error = 0;
        thread.Run([&] {
            if (!probe) probe = new Probe(thread.Loop(), gone);
            progress = probe->socket.Connect(reinterpret_cast<const sockaddr*>(address), sizeof *address, error);
        });
        const std::string expected = address == &open ? "connected" : "refused";
        if (progress == AsyncSocket::Progress::Pending) EXPECT_EQ(probe->Next(), expected);
        else EXPECT_EQ(progress == AsyncSocket::Progress::Done ? "connected" : "refused", expected);
    }
    thread.Run([&] { probe->Drop(); });
    thread.Finish();
    EXPECT_TRUE(gone);
}
