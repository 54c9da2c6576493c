#pragma once
#include <cstdint>
#include <string>

// The account's traffic: what is left, what the current connection used (scaled by the
// service's traffic multiple) and the connection's accounting record.
class UserTraffic {
public:
    UserTraffic() = default;
    virtual ~UserTraffic() = default;
    UserTraffic(const UserTraffic&) = default;
    UserTraffic& operator=(const UserTraffic&) = default;

    void SetAvailable(int64_t bytes) { availableBytes = bytes; }
    int64_t GetAvailable() const { return availableBytes; }
    int64_t GetUsedSent() const { return usedSentBytes; }
    int64_t GetUsedReceived() const { return usedReceivedBytes; }

    // Counts a traffic report with the configured multiple; false (nothing counted)
    // while no traffic is available.
    bool AddUsage(int64_t sent, int64_t received);
    // The same with a given multiple; a negative multiple counts 1 to 1.
    bool AddUsage(int64_t sent, int64_t received, float multiple);
    void ResetUsage();

    void SetAccountingId(const std::string& text) { accountingId = text; }
    std::string GetAccountingId() const { return accountingId; }
    void SetUploadInterval(int32_t seconds) { uploadInterval = seconds; }
    int32_t GetUploadInterval() const { return uploadInterval; }

protected:
    int64_t availableBytes = 0;
    int64_t usedSentBytes = 0;
    int64_t usedReceivedBytes = 0;
    std::string accountingId;
    int32_t uploadInterval = 0;
};
