#pragma once
#include <cstdint>
#include <memory>

#include "foundation/url_record.h"

// Where the link thread hands the agent's status reports: the connection state machine.
class IAgentStateListener {
public:
    virtual ~IAgentStateListener() = default;
    virtual void BeginConnectionCheck() = 0;
    virtual void SetConnectedState() = 0;
    virtual void Reset() = 0;
};

// Where the link thread hands the agent's traffic and visited-URL reports: the facade.
class IAgentReportListener {
public:
    virtual ~IAgentReportListener() = default;
    virtual void OnTraffic(int64_t sent, int64_t received) = 0;
    virtual void ReportUrlRecord(std::unique_ptr<XUrlRecord> record) = 0;
};
