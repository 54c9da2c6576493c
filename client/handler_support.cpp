/*
 * Holds the closing steps that request handlers share: wait for the task's completion event, store
 * an error record, post the window message, reset the event. The record is stored before the post
 * because the message carries only zeros and its receiver reads the details from the store.
 */
#include "client/handler_support.h"

#include "client/web_task.h"
#include "foundation/message_sender.h"
#include "foundation/xtask.h"
#include "model/data_store.h"

bool WaitForCompletion(XTask* task) { return task->WaitCompletionEvent(kCompletionWaitMs); }

void EndCompletion(XTask* task) { task->ResetCompletionEvent(); }

void StoreResult(IDataStore* store, int32_t kind, int32_t code, bool success, const std::string& text) {
    ErrorInfo info;
    info.SetKind(kind);
    info.SetCode(code);
    info.SetSuccess(success);
    info.SetMessage(text);
    store->SetErrorInfo(info);
}

void ReportCompletionTimeout(MessageSender& sender, IDataStore* store, XTask* task, int32_t kind,
                             const char* text, UINT message) {
    StoreFailure(store, kind, text);
    sender.Post(message, 0, 0);
    EndCompletion(task);
}

void ReportAccountFailure(MessageSender& sender, IDataStore* store, webTask* task, int32_t kind,
                          const FailureTexts& texts, UINT message) {
    // The task's code and response are read only after this wait succeeds; on a time-out the text
    // comes from `texts` alone.
    if (!WaitForCompletion(task)) {
        ReportCompletionTimeout(sender, store, task, kind, texts.timedOut, message);
        return;
    }
    std::string text;
    // A failure with code 28 hides any response text, unless texts.code28 is null.
    if (texts.code28 != nullptr && task->code == kRequestFailedCode)
        text = texts.code28;
    else if (!task->response.empty())
        text = task->response;
    else if (texts.otherwise != nullptr)
        text = texts.otherwise;
    StoreFailure(store, kind, text);
    sender.Post(message, 0, 0);
    EndCompletion(task);
}
