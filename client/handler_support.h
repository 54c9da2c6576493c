#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class IDataStore;
class MessageSender;
class XTask;
class webTask;

// How long a report slot waits for its task's completion event.
constexpr DWORD kCompletionWaitMs = 6000;

// The completion wait at the start of a report slot: true when the event came in time.
bool WaitForCompletion(XTask* task);
// The slot is done with the task: the event is reset under the task's lock.
void EndCompletion(XTask* task);

// Stores the result shown to the user for a request of `kind`.
void StoreResult(IDataStore* store, int32_t kind, int32_t code, bool success, const std::string& text);
inline void StoreFailure(IDataStore* store, int32_t kind, const std::string& text) {
    StoreResult(store, kind, 0, false, text);
}

// The texts a failed account request shows, by the first case that applies: the wait
// timed out; the task failed with code 28 (null: this case is skipped); the task left a
// response text; otherwise (null: the empty response text).
struct FailureTexts {
    const char* timedOut;
    const char* code28;
    const char* otherwise;
};

// The failure slot of the account handlers: the completion wait, one error record and
// `message` (0, 0).
void ReportAccountFailure(MessageSender& sender, IDataStore* store, webTask* task, int32_t kind,
                          const FailureTexts& texts, UINT message);

// The time-out branch of a waiting success slot: error record, `message` (0, 0), event reset.
void ReportCompletionTimeout(MessageSender& sender, IDataStore* store, XTask* task, int32_t kind,
                             const char* text, UINT message);
