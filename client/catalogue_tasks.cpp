/*
 * Builds the URLs of the catalogue requests and opens the payment page. Each BuildUrl asks IsReady
 * first and gives an empty string when a needed value is missing. The address and notice requests
 * bring their own address, while the others put their path behind baseUrl.
 */
#include "client/catalogue_tasks.h"

#include "foundation/browser_agent.h"
#include "model/configure.h"

namespace {
const char* const kAppId = "vexa_win10_store";
}  // namespace

GetUrlTask::GetUrlTask(const std::string& addressUrl, const std::string& version)
    : requestUrl(addressUrl + "&appid=" + kAppId + "&version=" + version) {}

bool GetUrlTask::IsReady() { return !requestUrl.empty(); }

std::string GetUrlTask::BuildUrl() { return IsReady() ? requestUrl : std::string(); }

bool GetNoticeTask::IsReady() { return !version.empty(); }

std::string GetNoticeTask::BuildUrl() {
    if (!IsReady()) return std::string();
    // The version follows the configured notice URL directly, so that URL has to end exactly where
    // the version value belongs.
    return Configure::GetInstance()->GetVpnConfig()->GetNoticeUrl() + version + "&appid=" + kAppId;
}

std::string GetServiceListTask::BuildUrl() {
    if (!IsReady()) return std::string();
    return baseUrl + "/service.php";
}

bool GetBuyRecordTask::IsReady() { return webTask::IsReady() && !account.empty(); }

std::string GetBuyRecordTask::BuildUrl() {
    if (!IsReady()) return std::string();
    return baseUrl + "/pay/alipay_usa/payhistory.php?userid=" + account;
}

bool BuyServiceTask::IsReady() { return webTask::IsReady() && !account.empty() && !serviceId.empty(); }

std::string BuyServiceTask::BuildUrl() {
    if (!IsReady()) return std::string();
    return baseUrl + "pay/alipay_pc/alipay.php?userid=" + account + "&srvid=" + serviceId;
}

// The shell is handed only a web address: the base URL comes from the service.
bool BuyServiceTask::Run() {
    // This Run sets baseUrl itself, and must do so before BuildUrl puts it in front of the path.
    baseUrl = Configure::GetInstance()->GetUrlConfig()->GetLoginUrl();
    url = BuildUrl();
    // An empty URL means something was missing, so no browser is opened.
    if (url.empty()) return false;
    ShellOpenWebAddress(url, SW_SHOW);
    return true;
}
