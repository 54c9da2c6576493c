#pragma once
// The agent's side of the link for tests: connects to the endpoint's port, proves itself
// with a token, and reads and writes raw frames.
#include <winsock2.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "link/link_packs.h"

class LinkPeer {
public:
    LinkPeer() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~LinkPeer() {
        Close();
        WSACleanup();
    }
    LinkPeer(const LinkPeer&) = delete;
    LinkPeer& operator=(const LinkPeer&) = delete;

    bool Connect(int port) {
        socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port));
        DWORD timeout = 10000;
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        return connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    void Close() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
    bool SendRaw(const std::string& bytes) {
        return send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
    }
    static std::string Frame(const std::string& payload, int32_t length) {
        std::string frame(4, '\0');
        for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((static_cast<uint32_t>(length) >> (8 * i)) & 0xFF);
        return frame + payload;
    }
    bool SendFrame(const std::string& payload) {
        return SendRaw(Frame(payload, static_cast<int32_t>(payload.size())));
    }
    // What the agent sends first: the token it was started with.
    bool SendHello(const std::string& token) { return SendFrame(link::BuildHelloReport(token)); }
    // Connected and proved, as the agent started with `token`.
    bool ConnectAsAgent(int port, const std::string& token) { return Connect(port) && SendHello(token); }
    // Exactly `n` bytes, or what arrived before the time-out.
    std::string ReadBytes(size_t n) {
        std::string out;
        char buffer[4096];
        while (out.size() < n) {
            int got = recv(socket_, buffer, static_cast<int>(std::min(sizeof buffer, n - out.size())), 0);
            if (got <= 0) break;
            out.append(buffer, static_cast<size_t>(got));
        }
        return out;
    }
    // One frame's payload within `ms`; empty when none came.
    std::string ReadFrameWithin(DWORD ms) {
        DWORD timeout = ms;
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        std::string payload = ReadFrame();
        timeout = 10000;
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        return payload;
    }
    // Whether the other end closed the connection (or reset it) within `ms`, with
    // nothing sent first.
    bool ClosedWithin(DWORD ms) {
        DWORD timeout = ms;
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        char byte;
        const int got = recv(socket_, &byte, 1, 0);
        const bool closed = got == 0 || (got < 0 && WSAGetLastError() != WSAETIMEDOUT);
        timeout = 10000;
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        return closed;
    }
    // One frame's payload; empty on time-out or close.
    std::string ReadFrame() {
        std::string header = ReadBytes(4);
        if (header.size() != 4) return std::string();
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(header[i])) << (8 * i);
        return ReadBytes(length);
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
};
