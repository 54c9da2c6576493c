#pragma once

class IVpnTaskManager;

// Lets its owner start further requests; the task manager is not its own.
class TaskStarter {
public:
    explicit TaskStarter(IVpnTaskManager* manager) : taskManager(manager) {}
    virtual ~TaskStarter() = default;

    IVpnTaskManager* taskManager;
};
