#pragma once
#include <cstdint>
#include <string>

#include "client/vpn_task_handler.h"

class IDataStore;
class IVpnTaskManager;

// Reports of a connection to the service, one at a time in posting order on the VPN
// worker, each one row run by vpnTaskHandler. None waits for its answer.

// The answer gives the connection's accounting id and the traffic-report interval, then
// WM_SET_UPLOAD_TIMER (1, interval); a failed request or an unreadable answer posts
// WM_CHECK_FAILED, a refusal nothing.
class NotifyConnectManager : public vpnTaskHandler {
public:
    NotifyConnectManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& account, const std::string& serverAddress);
};

// Answers are read and nothing comes of them.
class NotifyDisconnectManager : public vpnTaskHandler {
public:
    NotifyDisconnectManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& accountingId);
};

class UpdateTrafficManager : public vpnTaskHandler {
public:
    UpdateTrafficManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(const std::string& accountingId, int64_t sentBytes, int64_t receivedBytes);
};
