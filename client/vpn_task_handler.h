#pragma once
#include <string>

#include "client/request_row.h"
#include "client/task_listener.h"
#include "client/task_poster.h"
#include "client/task_starter.h"
#include "foundation/message_sender.h"
#include "model/data_user.h"

class IDataStore;
class IVpnTaskManager;
class XTask;
class webTask;

// Base of every request handler, and the one piece that runs a request of any row: its
// start hands the task to the row's worker, and afterwards exactly one report is told,
// on the worker that ran the task (or, for a waiting row whose answer is late, on the
// thread of the completion wait): the answer read by the row, or the failure with its
// text. A handler keeps nothing per request, so any number of its requests may be under
// way at once. The slots must not throw.
class vpnTaskHandler : public MessageSender,
                       public TaskPoster,
                       public DataUser,
                       public TaskStarter,
                       public ITaskListener {
public:
    vpnTaskHandler(IDataStore* store, IVpnTaskManager* manager, const RequestRow& row)
        : TaskPoster(row.worker), DataUser(store), TaskStarter(manager), row(row) {}
    ~vpnTaskHandler() override = default;

    // Starts a request: this handler becomes the task's listener, the completion wait
    // starts for a waiting row, and the task goes to the row's worker, which owns it.
    void Launch(webTask* task);

    // Ownership of the task passes to the worker.
    virtual bool PostTask(XTask* task);

    // The task's report slots. Succeeded and empty both mean the request ran: the row
    // reads what it left. Failed tells the row's failure.
    bool OnTaskSucceeded(XTask* task) override;
    bool OnTaskFailed(XTask* task) override;
    bool OnTaskEmpty(XTask* task) override;
    // The answer of a waiting request did not come within kCompletionWaitMs.
    void OnCompletionTimeout(XTask* task) override;

    const RequestRow& row;

protected:
    // Posts the row's message with the result and its text.
    void Tell(UINT message, bool ok, const std::string& text);

private:
    std::string FailureText(XTask* task) const;
};
