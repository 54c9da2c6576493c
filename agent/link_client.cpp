#include "agent/link_client.h"

bool LinkClient::Connect(uint16_t port, std::string& error) {
    NetAddress address;
    MakeNetAddress("127.0.0.1", port, address);
    socket = ConnectTo(address, 5000, error);
    return socket.Valid();
}

bool LinkClient::Send(const std::string& payload) {
    const std::string frame = link::EncodeFrame(payload);
    std::lock_guard<std::mutex> guard(sendLock);
    return SendAll(socket.Get(), frame.data(), frame.size());
}

LinkClient::Event LinkClient::Receive(std::string& payload) {
    while (true) {
        switch (reader.Next(payload)) {
        case link::FrameReader::Event::Frame: return Event::Frame;
        case link::FrameReader::Event::Broken: return Event::Broken;
        case link::FrameReader::Event::None: break;
        }
        char chunk[8192];
        const int received = recv(socket.Get(), chunk, sizeof chunk, 0);
        if (received <= 0) return Event::Closed;
        reader.Feed(chunk, static_cast<size_t>(received));
    }
}

void LinkClient::Shutdown() { shutdown(socket.Get(), SD_BOTH); }
