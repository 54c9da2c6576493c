/*
 * Builds the URLs of the connection reports, or an empty string when a needed value is missing.
 * The disconnect and traffic tasks fetch their accounting id inside BuildUrl, so their IsReady is
 * false until that has happened.
 */
#include "client/connection_tasks.h"

bool NotifyConnectTask::IsReady() { return webTask::IsReady() && !account.empty() && !serverAddress.empty(); }

std::string NotifyConnectTask::BuildUrl() {
    if (!IsReady()) return std::string();
    return baseUrl + "/ssmode/startssmodevpn.php?userid=" + account + "&nasip=" + serverAddress;
}

bool NotifyDisconnectTask::IsReady() { return webTask::IsReady() && !accountingId.empty(); }

std::string NotifyDisconnectTask::BuildUrl() {
    // The id must be fetched before IsReady, which tests it.
    accountingId = source();
    if (!IsReady()) return std::string();
    return baseUrl + "/ssmode/sttopssmodevpn.php?radacctid=" + accountingId;
}

bool UpdateTrafficTask::IsReady() {
    // One counter is enough: 0 sent and 500 received is reported, 0 and 0 is not.
    return webTask::IsReady() && !accountingId.empty() && (sentBytes != 0 || receivedBytes != 0);
}

std::string UpdateTrafficTask::BuildUrl() {
    accountingId = source();
    if (!IsReady()) return std::string();
    return baseUrl + "ssmode/uploadvpndata.php?radacctid=" + accountingId + "&senddata=" + std::to_string(sentBytes) +
           "&receivedata=" + std::to_string(receivedBytes);
}
