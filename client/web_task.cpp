#include "client/web_task.h"

#include <curl/curl.h>

#include "foundation/curl_http.h"
#include "model/configure.h"

const char* const kNetworkErrorText = "網絡錯誤";
const char* const kNetworkTimeoutText = "網絡超時";

webTask::~webTask() {
    if (completionWait != nullptr) UnregisterWaitEx(completionWait, INVALID_HANDLE_VALUE);
}

void webTask::BeforeRun() {
    if (completionWaitMs == 0 || completionWait != nullptr) return;
    ResetCompletionEvent();
    if (!RegisterWaitForSingleObject(&completionWait, event, &CompletionWaitEnded, this, completionWaitMs,
                                     WT_EXECUTEONLYONCE))
        completionWait = nullptr;  // no wait: the task reports whenever it ends
}

VOID CALLBACK webTask::CompletionWaitEnded(PVOID context, BOOLEAN timedOut) {
    auto* task = static_cast<webTask*>(context);
    if (!timedOut || task->listener == nullptr) return;
    if (task->ClaimReport()) task->listener->OnCompletionTimeout(task);
}

bool webTask::Run() {
    baseUrl = Configure::GetInstance()->GetUrlConfig()->GetLoginUrl();
    url = BuildUrl();
    if (url.empty()) return Fail(kNetworkErrorText);

    response.clear();
    const int result = CurlHttpGet(url, response, &abandoned);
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
    if (!ClaimReport()) return;  // the completion wait told the time-out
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
    if (listener != nullptr && ClaimReport()) listener->OnTaskFailed(this);
}

bool webTask::IsReady() { return !baseUrl.empty(); }

std::string webTask::BuildUrl() { return std::string(); }

bool webTask::GetResponse(std::string& out) const {
    out = response;
    return !response.empty();
}
