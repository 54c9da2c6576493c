#include "agent/name_lookup.h"

#include <ws2tcpip.h>

#include <cstring>

bool LookUpName(WorkerPool& pool, std::shared_ptr<LoopMailbox> mailbox, std::shared_ptr<LookupTicket> ticket,
                const std::string& host, uint16_t port,
                std::function<void(std::vector<ResolvedAddress> addresses, int error)> done) {
    return pool.Run([mailbox, ticket, host, port, done = std::move(done)]() mutable {
        if (!ticket->wanted) return;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* found = nullptr;
        const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        std::vector<ResolvedAddress> addresses;
        for (addrinfo* entry = found; entry; entry = entry->ai_next) {
            if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
            ResolvedAddress address;
            std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
            address.length = static_cast<int>(entry->ai_addrlen);
            addresses.push_back(address);
        }
        if (found) freeaddrinfo(found);
        mailbox->Post([ticket, addresses = std::move(addresses), error, done = std::move(done)]() mutable {
            if (ticket->wanted) done(std::move(addresses), error);
        });
    });
}
