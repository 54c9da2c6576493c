/*
 * The three report overrides hand their slot's name to Record, which copies the task's answer,
 * code and event state under the lock, then counts the report and sets the event. A test waits in
 * WaitReported before it reads those fields, and calls Rearm before it waits for another report.
 */
#pragma once
// A handler that records which report slot a task reached and what the task held then.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "client/vpn_task_handler.h"
#include "client/web_task.h"

class CapturingHandler : public vpnTaskHandler {
public:
    // No worker: the tests run their tasks themselves.
    static inline const RequestRow kNoRow{};

    CapturingHandler() : vpnTaskHandler(nullptr, nullptr, kNoRow), reported(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CapturingHandler() override { CloseHandle(reported); }

    bool OnTaskSucceeded(XTask* task) override { return Record("succeeded", task); }
    bool OnTaskFailed(XTask* task) override { return Record("failed", task); }
    bool OnTaskEmpty(XTask* task) override { return Record("empty", task); }

    bool WaitReported(DWORD ms = 10000) { return WaitForSingleObject(reported, ms) == WAIT_OBJECT_0; }
    void Rearm() {
        // Only the slot and the event are cleared; reports keeps counting across runs.
        std::lock_guard<std::mutex> guard(lock);
        slot.clear();
        ResetEvent(reported);
    }

    std::mutex lock;
    std::string slot;
    std::string response;
    int32_t code = -1;
    bool eventWasSignalled = false;
    std::atomic<int> reports{0};
    HANDLE reported;

private:
    bool Record(const char* name, XTask* base) {
        auto* task = static_cast<webTask*>(base);
        {
            std::lock_guard<std::mutex> guard(lock);
            slot = name;
            response = task->response;
            code = task->code;
            eventWasSignalled = task->WaitCompletionEvent(0);
        }
        ++reports;
        // Set last, so a waiter that wakes finds this report's fields and count already in place.
        SetEvent(reported);
        return true;
    }
};
