#include "client/web_task.h"

#include <curl/curl.h>

#include "client/vpn_task_handler.h"
#include "foundation/curl_http.h"
#include "model/configure.h"

const char* const kNetworkErrorText = "網絡錯誤";
const char* const kNetworkTimeoutText = "網絡超時";

bool webTask::Run() {
    baseUrl = Configure::GetInstance()->GetUrlConfig()->GetLoginUrl();
    url = BuildUrl();
    if (url.empty()) return Fail(kNetworkErrorText);

    response.clear();
    const int result = CurlHttpGet(url, response);
    if (result != CURLE_OK) return Fail(result == CURLE_OPERATION_TIMEDOUT ? kNetworkTimeoutText : kNetworkErrorText);
    if (response.empty()) return Fail(kNetworkErrorText);
    SignalCompletionEvent();
    return true;
}

bool webTask::Fail(const std::string& text) {
    response = text;
    code = kRequestFailedCode;
    SignalCompletionEvent();
    return false;
}

void webTask::AfterRun() {
    if (listener == nullptr) {
        response = kNetworkErrorText;
        return;
    }
    if (!IsDone())
        listener->OnTaskFailed(this);
    else if (!response.empty())
        listener->OnTaskSucceeded(this);
    else
        listener->OnTaskEmpty(this);
}

void webTask::OnRunException() {
    done = false;
    Fail(kNetworkErrorText);
    if (listener != nullptr) listener->OnTaskFailed(this);
}

bool webTask::IsReady() { return !baseUrl.empty(); }

std::string webTask::BuildUrl() { return std::string(); }

bool webTask::GetResponse(std::string& out) const {
    out = response;
    return !response.empty();
}
