#pragma once

class XTask;

// What a request task reports to when it ends: exactly one of these slots, on the worker
// that ran it (or, when its answer is late, on the thread of its completion wait). The
// slots must not throw.
class ITaskListener {
public:
    virtual ~ITaskListener() = default;

    // Succeeded and empty both mean the request ran; failed means it did not.
    virtual bool OnTaskSucceeded(XTask* task) = 0;
    virtual bool OnTaskFailed(XTask* task) = 0;
    virtual bool OnTaskEmpty(XTask* task) = 0;
    // The answer did not come within the task's completion wait.
    virtual void OnCompletionTimeout(XTask* task) = 0;
};
