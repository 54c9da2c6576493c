#pragma once
#include <cstdint>
#include <string>

#include "client/web_task.h"

// Reports of a connection to the service: start, stop and the traffic it carried.

class NotifyConnectTask : public webTask {
public:
    NotifyConnectTask(std::string account, std::string serverAddress)
        : account(std::move(account)), serverAddress(std::move(serverAddress)) {}
    bool IsReady() override;
    std::string BuildUrl() override;

    std::string account;
    std::string serverAddress;
};

class NotifyDisconnectTask : public webTask {
public:
    explicit NotifyDisconnectTask(std::string accountingId) : accountingId(std::move(accountingId)) {}
    bool IsReady() override;
    std::string BuildUrl() override;

    std::string accountingId;
};

class UpdateTrafficTask : public webTask {
public:
    UpdateTrafficTask(std::string accountingId, int64_t sentBytes, int64_t receivedBytes)
        : accountingId(std::move(accountingId)), sentBytes(sentBytes), receivedBytes(receivedBytes) {}
    // Also needs at least one counter that is not 0.
    bool IsReady() override;
    std::string BuildUrl() override;

    std::string accountingId;
    int64_t sentBytes;
    int64_t receivedBytes;
};
