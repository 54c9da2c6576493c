/*
 * Takes a task through its three steps and lets another thread wait for the outcome on an
 * auto-reset event, where one signal releases a single waiter.
 */
#include "foundation/xtask.h"

#include <mutex>

XTask::XTask() : event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

XTask::~XTask() {
    if (event != nullptr) CloseHandle(event);
}

bool XTask::Execute() {
    if (done) return true;
    // Cleared here and set just before AfterRun, so a throw from BeforeRun or Run still reads as
    // not reported.
    reachedAfterRun_ = false;
    BeforeRun();
    done = Run();
    reachedAfterRun_ = true;
    AfterRun();
    return done;
}

void XTask::ResetCompletionEvent() {
    std::lock_guard<std::mutex> guard(lock);
    ::ResetEvent(event);
}

void XTask::SignalCompletionEvent() {
    std::lock_guard<std::mutex> guard(lock);
    ::SetEvent(event);
}

bool XTask::WaitCompletionEvent(DWORD milliseconds) {
    return WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0;
}
