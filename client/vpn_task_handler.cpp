/*
 * Runs a request of any kind from its row. Launch makes the handler the task's listener and queues
 * it; when the task ends, one listener slot consults the row for what to read, what extra work to
 * do and which message to post. A null function or a zero message skips that step.
 */
#include "client/vpn_task_handler.h"

#include "client/result_message.h"
#include "client/web_task.h"
#include "foundation/xtask.h"

void vpnTaskHandler::Launch(webTask* task) {
    task->SetListener(this);
    // Set before the post: once posted, the task is the worker's to delete.
    if (row.waits) task->completionWaitMs = kCompletionWaitMs;
    PostTask(task);
}

bool vpnTaskHandler::PostTask(XTask* task) {
    if (postFunction != nullptr)
        postFunction(task);
    else
        delete task;  // no worker to own it
    return true;
}

bool vpnTaskHandler::OnTaskSucceeded(XTask* task) {
    if (row.readAnswer == nullptr) return true;
    const RequestOutcome outcome = row.readAnswer(*this, *task);
    if (outcome.told && row.resultMessage != 0) Tell(row.resultMessage, outcome.ok, outcome.text);
    return true;
}

bool vpnTaskHandler::OnTaskEmpty(XTask* task) { return OnTaskSucceeded(task); }

bool vpnTaskHandler::OnTaskFailed(XTask* task) {
    if (row.afterFailure != nullptr) row.afterFailure(*this, *task);
    if (row.failureMessage != 0) Tell(row.failureMessage, false, FailureText(task));
    return true;
}

// Unlike OnTaskFailed, this does not call afterFailure, so a request that ran out of time gets no
// repeat or clean-up from here.
void vpnTaskHandler::OnCompletionTimeout(XTask*) {
    if (row.failureMessage == 0) return;
    Tell(row.failureMessage, false, row.failureTexts.timedOut != nullptr ? row.failureTexts.timedOut : "");
}

void vpnTaskHandler::Tell(UINT message, bool ok, const std::string& text) {
    ErrorInfo result;
    result.SetKind(row.kind);
    result.SetCode(ok ? 1 : 0);
    result.SetSuccess(ok);
    result.SetMessage(text);
    PostResult(*this, message, result);
}

std::string vpnTaskHandler::FailureText(XTask* base) const {
    const FailureTexts& texts = row.failureTexts;
    // With all three texts null, even a response the task left is withheld; setting any one of
    // them, timedOut included, lets it through. With only `otherwise` set, code 28 and an empty
    // response give `otherwise`.
    if (texts.timedOut == nullptr && texts.code28 == nullptr && texts.otherwise == nullptr) return std::string();
    const auto* task = static_cast<const webTask*>(base);
    if (texts.code28 != nullptr && task->code == kRequestFailedCode) return texts.code28;
    if (!task->response.empty()) return task->response;
    return texts.otherwise != nullptr ? texts.otherwise : std::string();
}
