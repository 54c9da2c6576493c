#pragma once
#include <cstdint>
#include <string>

#include "client/vpn_task_handler.h"

class IDataStore;
class IVpnTaskManager;
class ReportedConnection;

// Reports of a connection to the service, one at a time in posting order on the VPN
// worker, each one row run by vpnTaskHandler. None waits for its answer.

// The answer gives the connection's accounting id and the traffic-report interval, then
// WM_SET_UPLOAD_TIMER (1, interval) while that connection is still up; a failed request
// or an unreadable answer posts WM_CHECK_FAILED, a refusal nothing. Whatever the outcome,
// the stored accounting id is this connection's afterwards (empty when it has none), so
// that no later report names an earlier connection.
class NotifyConnectManager : public vpnTaskHandler {
public:
    NotifyConnectManager(IDataStore* store, IVpnTaskManager* manager, ReportedConnection& connection);
    void Start(const std::string& account, const std::string& serverAddress, uint32_t connectionNumber);

    ReportedConnection& connection;
};

// The disconnect and traffic reports name the stored accounting id as it is when they
// run. Their answers are read and nothing comes of them.
class NotifyDisconnectManager : public vpnTaskHandler {
public:
    NotifyDisconnectManager(IDataStore* store, IVpnTaskManager* manager);
    void Start();
};

class UpdateTrafficManager : public vpnTaskHandler {
public:
    UpdateTrafficManager(IDataStore* store, IVpnTaskManager* manager);
    void Start(int64_t sentBytes, int64_t receivedBytes);
};
