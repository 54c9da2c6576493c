#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/link_packs.h"

// Bytes carried through the server since the last report: what the client counts against
// the account. Direct connections are not counted.
struct TrafficCounter {
    std::atomic<int64_t> sent{0};
    std::atomic<int64_t> received{0};
};

// Visited plain-HTTP URLs waiting for the next report. Bounded: when the link is slow the
// oldest are dropped rather than memory growing.
class UrlRecordQueue {
public:
    static constexpr size_t kLimit = 1000;

    void Add(link::UrlRecord record);
    std::vector<link::UrlRecord> Take();

private:
    std::mutex lock;
    std::vector<link::UrlRecord> records;
};
