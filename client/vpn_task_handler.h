#pragma once
#include "client/task_poster.h"
#include "client/task_starter.h"
#include "foundation/message_sender.h"
#include "model/data_user.h"

class IDataStore;
class IVpnTaskManager;
class XTask;

// Base of every request handler: its start operation creates a task, names itself the
// task's listener and posts it; afterwards exactly one of the three report slots runs, on
// the worker that ran the task. A handler keeps nothing per request, so any number of its
// requests may be under way at once. The slots must not throw.
class vpnTaskHandler : public MessageSender, public TaskPoster, public DataUser, public TaskStarter {
public:
    vpnTaskHandler(IDataStore* store, IVpnTaskManager* manager, PostFunction function)
        : TaskPoster(function), DataUser(store), TaskStarter(manager) {}
    ~vpnTaskHandler() override = default;

    // Ownership of the task passes to the worker.
    virtual bool PostTask(XTask* task);

    virtual bool OnTaskSucceeded(XTask* task);
    virtual bool OnTaskFailed(XTask* task);
    virtual bool OnTaskEmpty(XTask* task);
};
