#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "client/web_task.h"

// Reports of a connection to the service: start, stop and the traffic it carried.

class NotifyConnectTask : public webTask {
public:
    NotifyConnectTask(std::string account, std::string serverAddress, uint32_t connection)
        : account(std::move(account)), serverAddress(std::move(serverAddress)), connection(connection) {}
    bool IsReady() override;
    std::string BuildUrl() override;

    std::string account;
    std::string serverAddress;
    // Which connection this reports the start of (ReportedConnection's number).
    uint32_t connection;
};

// Where a report finds the accounting id of its connection. It is asked when the report
// builds its URL on the VPN worker, not when the report is posted: by then the answer of
// every connect report posted before it has been read.
using AccountingIdSource = std::function<std::string()>;

class NotifyDisconnectTask : public webTask {
public:
    explicit NotifyDisconnectTask(AccountingIdSource source) : source(std::move(source)) {}
    bool IsReady() override;
    std::string BuildUrl() override;

    // As the source gave it when the URL was built.
    std::string accountingId;

private:
    AccountingIdSource source;
};

class UpdateTrafficTask : public webTask {
public:
    // The counters as they were when the report was due.
    UpdateTrafficTask(AccountingIdSource source, int64_t sentBytes, int64_t receivedBytes)
        : sentBytes(sentBytes), receivedBytes(receivedBytes), source(std::move(source)) {}
    // Also needs at least one counter that is not 0.
    bool IsReady() override;
    std::string BuildUrl() override;

    std::string accountingId;
    int64_t sentBytes;
    int64_t receivedBytes;

private:
    AccountingIdSource source;
};
