#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "client/task_poster.h"

class XTask;
class vpnTaskHandler;

// How long the answer of a waiting request may take, from its start.
constexpr DWORD kCompletionWaitMs = 6000;

// The texts a failed request shows, by the first case that applies: the completion wait
// ran out; the task failed with code 28 (null: this case is skipped); the task left a
// response text; otherwise (null: no text). All null: failures show no text.
struct FailureTexts {
    const char* timedOut = nullptr;
    const char* code28 = nullptr;
    const char* otherwise = nullptr;
};

// What an answer comes to. Not told: the reader posted all there is to say (or there is
// nothing); told: the row's result message follows, with success or failure and a text.
struct RequestOutcome {
    static RequestOutcome Nothing() { return {}; }
    static RequestOutcome Succeeded(std::string text = std::string()) { return {true, true, std::move(text)}; }
    static RequestOutcome Failed(std::string text) { return {true, false, std::move(text)}; }

    bool told = false;
    bool ok = false;
    std::string text;
};

// One kind of request as data: which worker runs it, how long its answer may take, how
// its answer is read and what its result and failures post. The handler classes hold
// one row each, and vpnTaskHandler runs any row.
struct RequestRow {
    // Hands the task to its worker.
    PostFunction worker = nullptr;
    // True: the answer must come within kCompletionWaitMs of the worker starting the
    // request; otherwise the request is failed with failureTexts.timedOut and its late
    // answer is dropped.
    bool waits = false;
    // The ErrorKind of the results this request carries to its window.
    int32_t kind = 0;
    // Posted with the outcome of an answer that is told; 0: none.
    UINT resultMessage = 0;
    // Posted, with failure and the failure's text, when the request failed or its answer
    // did not come in time; 0: none.
    UINT failureMessage = 0;
    FailureTexts failureTexts;
    // Reads what a request that ran left (a response text, or the work done for local
    // work): writes the data store, posts what comes before the result, says the outcome.
    // On the worker that ran the task; must not throw. Null: nothing to read.
    RequestOutcome (*readAnswer)(vpnTaskHandler& handler, XTask& task) = nullptr;
    // Further work of a failed request (a repeat, a file to delete), before its failure
    // message. On the worker; must not throw. Null: none.
    void (*afterFailure)(vpnTaskHandler& handler, XTask& task) = nullptr;
};
