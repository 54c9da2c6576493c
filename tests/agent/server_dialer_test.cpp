#include <gtest/gtest.h>

#include <string>

#include "agent/server_dialer.h"
#include "tests/agent/loop_support.h"

namespace {

// A stand-in server on a free loopback port that tells which connections reached it.
class Listener {
public:
    Listener() : socket(LoopbackListener(address)) { MakeNetAddress("127.0.0.1", ntohs(address.sin_port), where); }
    // The next connection to arrive within a second, or an invalid socket.
    Socket Arrived() {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket.Get(), &readable);
        timeval wait{1, 0};
        if (select(0, &readable, nullptr, nullptr, &wait) != 1) return Socket();
        return Socket(accept(socket.Get(), nullptr, nullptr));
    }
    const NetAddress& Address() const { return where; }

private:
    sockaddr_in address;
    Socket socket;
    NetAddress where;
};

// The dialer on a loop, driven from the test thread.
class Dialing {
public:
    Dialing() {
        thread.Run([this] { dialer = new ServerDialer(thread.Loop(), workers); });
    }
    ~Dialing() {
        thread.Run([this] { dialer->Close(); });
        thread.Finish();
    }
    void Replenish() {
        thread.Run([this] { dialer->Replenish(); });
    }
    // The spare, once it has connected (within a second).
    Socket Take(const NetAddress& server) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            AttachedSocket taken;
            bool ready = false;
            thread.Run([&] { ready = dialer->Take(server, taken); });
            if (ready) return Socket(taken.handle);
            Sleep(10);
        }
        return Socket();
    }
    void Expire(DWORD after) {
        thread.Run([&] { dialer->Expire(GetTickCount() + after); });
    }

private:
    WorkerPool workers{1};
    LoopThread thread;
    ServerDialer* dialer = nullptr;
};

// Whether bytes sent on `from` come out of `to`.
bool Linked(const Socket& from, const Socket& to) {
    if (send(from.Get(), "x", 1, 0) != 1) return false;
    char byte = 0;
    return recv(to.Get(), &byte, 1, 0) == 1 && byte == 'x';
}

bool ClosedByPeer(const Socket& socket) {
    char byte = 0;
    return recv(socket.Get(), &byte, 1, 0) <= 0;
}

}  // namespace

// No spare before a connection wanted one; after that one spare, handed out whole, and only
// a Take that used one up makes another.
TEST(AgentDialer, HandsOutTheSpareMadeAheadAndReplacesItOnlyWhenUsed) {
    Winsock winsock;
    Listener server;
    Dialing dialer;
    dialer.Replenish();
    EXPECT_FALSE(server.Arrived().Valid()) << "a spare made before any connection was wanted";

    EXPECT_FALSE(dialer.Take(server.Address()).Valid()) << "a spare out of nowhere";
    dialer.Replenish();
    Socket spareThere = server.Arrived();
    ASSERT_TRUE(spareThere.Valid()) << "no spare made after a Take";
    dialer.Replenish();
    EXPECT_FALSE(server.Arrived().Valid()) << "a second spare";

    Socket spare = dialer.Take(server.Address());
    ASSERT_TRUE(spare.Valid());
    EXPECT_TRUE(Linked(spare, spareThere));
    dialer.Replenish();
    EXPECT_TRUE(server.Arrived().Valid()) << "the spare used up is not replaced";
}

// After the client switches servers a spare to the old one is closed, not handed out; a spare
// grown old is closed too.
TEST(AgentDialer, DropsASpareForAnotherServerOrGrownOld) {
    Winsock winsock;
    Listener oldServer;
    Listener newServer;
    Dialing dialer;
    dialer.Take(oldServer.Address());
    dialer.Replenish();
    Socket spareThere = oldServer.Arrived();
    ASSERT_TRUE(spareThere.Valid());
    Sleep(100);  // connected by now
    EXPECT_FALSE(dialer.Take(newServer.Address()).Valid());
    EXPECT_TRUE(ClosedByPeer(spareThere)) << "the old server's spare is still open";

    dialer.Replenish();
    Socket newSpareThere = newServer.Arrived();
    ASSERT_TRUE(newSpareThere.Valid());
    Sleep(100);
    dialer.Expire(60000);
    EXPECT_TRUE(ClosedByPeer(newSpareThere)) << "an old spare is still open";
}
