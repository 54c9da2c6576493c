#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/url_record.h"

// What the agent link's I/O reports, on the link thread, to the one who decides what it
// means: the connection state machine.
class IAgentLinkEvents {
public:
    virtual ~IAgentLinkEvents() = default;
    // The agent we started has connected and proved it: the moment to hand it the
    // server again.
    virtual void OnAgentConnected() = 0;
    // The agent's link ended (it closed, the agent died, or its framing broke); the agent
    // is started again.
    virtual void OnAgentLost() = 0;
    // No agent can be started (no program to start, or no token to start it with); the
    // start is tried again later.
    virtual void OnAgentUnavailable() = 0;
    virtual void OnAgentStatus(const std::string& status) = 0;
    virtual void OnAgentTraffic(int64_t sent, int64_t received) = 0;
    virtual void OnAgentUrlRecord(std::unique_ptr<XUrlRecord> record) = 0;
};

// Where the state machine hands the agent's traffic and visited-URL reports: the facade.
class IAgentReportListener {
public:
    virtual ~IAgentReportListener() = default;
    virtual void OnTraffic(int64_t sent, int64_t received) = 0;
    virtual void ReportUrlRecord(std::unique_ptr<XUrlRecord> record) = 0;
};
