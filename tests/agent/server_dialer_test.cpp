#include <gtest/gtest.h>

#include <winsock2.h>

#include <string>

#include "agent/net_address.h"
#include "agent/server_dialer.h"
#include "agent/socket.h"

namespace {

class Winsock {
public:
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { WSACleanup(); }
};

// A stand-in server on a free loopback port that tells which connections reached it.
class Listener {
public:
    Listener() : socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        int size = sizeof address;
        getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &size);
        listen(socket.Get(), 8);
        u_long nonBlocking = 1;
        ioctlsocket(socket.Get(), FIONBIO, &nonBlocking);
        MakeNetAddress("127.0.0.1", ntohs(address.sin_port), where);
    }
    // The next connection that has arrived, or an invalid socket when none has.
    Socket Arrived() {
        Socket accepted(accept(socket.Get(), nullptr, nullptr));
        if (accepted.Valid()) {
            u_long blocking = 0;
            ioctlsocket(accepted.Get(), FIONBIO, &blocking);
        }
        return accepted;
    }
    const NetAddress& Address() const { return where; }

private:
    Socket socket;
    NetAddress where;
};

// Whether bytes sent on `from` come out of `to`.
bool Linked(const Socket& from, const Socket& to) {
    if (send(from.Get(), "x", 1, 0) != 1) return false;
    char byte = 0;
    return recv(to.Get(), &byte, 1, 0) == 1 && byte == 'x';
}

}  // namespace

// The connection made ahead is the one the next Take hands out, and only a Take that used
// one up makes another.
TEST(AgentDialer, HandsOutTheSpareMadeAheadAndReplacesItOnlyWhenUsed) {
    Winsock winsock;
    Listener server;
    ServerDialer dialer;
    dialer.Replenish();
    EXPECT_FALSE(server.Arrived().Valid()) << "a spare made before any connection was wanted";

    std::string error;
    Socket first = dialer.Take(server.Address(), error);
    ASSERT_TRUE(first.Valid()) << error;
    Socket firstThere = server.Arrived();
    ASSERT_TRUE(firstThere.Valid());
    EXPECT_TRUE(Linked(first, firstThere));

    dialer.Replenish();
    Socket spareThere = server.Arrived();
    ASSERT_TRUE(spareThere.Valid()) << "no spare made after a Take";
    dialer.Replenish();
    EXPECT_FALSE(server.Arrived().Valid()) << "a second spare";

    Socket second = dialer.Take(server.Address(), error);
    ASSERT_TRUE(second.Valid()) << error;
    EXPECT_FALSE(server.Arrived().Valid()) << "Take connected anew although a spare was ready";
    EXPECT_TRUE(Linked(second, spareThere));
}

// After the client switches servers a spare to the old one is closed, not handed out.
TEST(AgentDialer, DropsASpareForAnotherServer) {
    Winsock winsock;
    Listener oldServer;
    Listener newServer;
    ServerDialer dialer;
    std::string error;
    Socket used = dialer.Take(oldServer.Address(), error);
    ASSERT_TRUE(used.Valid()) << error;
    Socket usedThere = oldServer.Arrived();
    dialer.Replenish();
    Socket spareThere = oldServer.Arrived();
    ASSERT_TRUE(spareThere.Valid());

    Socket fresh = dialer.Take(newServer.Address(), error);
    ASSERT_TRUE(fresh.Valid()) << error;
    Socket freshThere = newServer.Arrived();
    ASSERT_TRUE(freshThere.Valid());
    EXPECT_TRUE(Linked(fresh, freshThere));
    char byte = 0;
    EXPECT_EQ(recv(spareThere.Get(), &byte, 1, 0), 0) << "the old server's spare is still open";
}

// A server that refuses: Take reports it, and Replenish leaves nothing behind.
TEST(AgentDialer, ReportsAServerThatRefuses) {
    Winsock winsock;
    NetAddress gone;
    {
        Listener closed;
        gone = closed.Address();
    }
    ServerDialer dialer;
    std::string error;
    EXPECT_FALSE(dialer.Take(gone, error).Valid());
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
    dialer.Replenish();
    EXPECT_FALSE(dialer.Take(gone, error).Valid());
}
