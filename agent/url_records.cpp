#include "agent/url_records.h"

void UrlRecordQueue::Add(link::UrlRecord record) {
    std::lock_guard<std::mutex> guard(lock);
    if (records.size() >= kLimit) records.erase(records.begin());
    records.push_back(std::move(record));
}

std::vector<link::UrlRecord> UrlRecordQueue::Take() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<link::UrlRecord> taken;
    taken.swap(records);
    return taken;
}
