#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "client/task_listener.h"
#include "foundation/xtask.h"

// Failure texts of a request, as the user sees them.
extern const char* const kNetworkErrorText;    // "網絡錯誤"
extern const char* const kNetworkTimeoutText;  // "網絡超時"
// The code every failed request carries (libcurl's time-out code).
constexpr int32_t kRequestFailedCode = 28;

// A task that performs one HTTP GET against the service and reports to its listener:
// failed, succeeded with a text, or succeeded without one. Exactly one report is told:
// when the completion wait runs out first, the task's own report is dropped.
class webTask : public XTask {
public:
    webTask() = default;
    // Ends the completion wait, waiting for its time-out report if that is being told.
    ~webTask() override;

    // Builds the URL on the worker and fetches it. Signals the completion event on every
    // way out.
    bool Run() override;
    // Calls exactly one of the listener's report slots.
    void AfterRun() override;
    // The run threw: reported as a failed request, like any other.
    void OnRunException() override;
    // The transfer under way ends (within about a second) and fails as any failed
    // request does; a task not yet started sends nothing.
    void Abandon() override { abandoned = true; }

    // True when the service's base URL is known; request tasks add their own inputs.
    virtual bool IsReady();
    // The request URL, or empty text when the task is not ready.
    virtual std::string BuildUrl();

    // False when the response is empty.
    bool GetResponse(std::string& out) const;
    void SetListener(ITaskListener* handler) { listener = handler; }

    // When not zero, the worker waits this long for the answer from the moment it starts
    // the task (the time in the queue does not count): on the system's wait thread, for
    // the completion event. When it is not signalled in time the listener is told the
    // time-out (unless the task reported first), and the task reports nothing afterwards.
    // Every transfer is bounded below this, so the wait only ends a transfer that hangs.
    DWORD completionWaitMs = 0;
    // True for the first of the task and its completion wait to claim the report.
    bool ClaimReport() { return !reported.exchange(true); }

    std::string url;
    std::string baseUrl;
    std::string response;
    ITaskListener* listener = nullptr;
    int32_t code = 0;

protected:
    // Fails the task with `text`, signalling the completion event; returns false.
    bool Fail(const std::string& text);
    // Set by Abandon, for a transfer of the task's own to give up by.
    const std::atomic<bool>& AbandonFlag() const { return abandoned; }

private:
    void BeforeRun() override;
    static VOID CALLBACK CompletionWaitEnded(PVOID task, BOOLEAN timedOut);

    std::atomic<bool> reported{false};
    std::atomic<bool> abandoned{false};
    HANDLE completionWait = nullptr;
};
