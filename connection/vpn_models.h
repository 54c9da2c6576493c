#pragma once
#include <memory>

class DataManager;
class ProxyManager;
class TaskManager;

// Owns the three managers: the data store, the task manager over it and the connection
// state machine over both. Created in that order and deleted in the reverse. They are the
// facade's own: nothing outside it holds one.
class VPNModels {
public:
    VPNModels();
    virtual ~VPNModels();
    VPNModels(const VPNModels&) = delete;
    VPNModels& operator=(const VPNModels&) = delete;

    void CreateManagers();
    // Deletes the state machine, the task manager and the store, in that order; the URL
    // configuration is unbound from the store's database before the store goes. The
    // facade calls it in its own destructor, while it can still take calls from the
    // managers' threads.
    void DestroyManagers();

    // Tests only, to set up and inspect what the managers hold; the windows go through
    // the facade's operations.
    DataManager* DataManagerForTesting() { return dataManager; }
    TaskManager* TaskManagerForTesting() { return taskManager; }
    ProxyManager* ProxyManagerForTesting() { return proxyManager; }

protected:
    TaskManager* taskManager = nullptr;
    DataManager* dataManager = nullptr;
    ProxyManager* proxyManager = nullptr;

private:
    std::unique_ptr<DataManager> ownedData;
    std::unique_ptr<TaskManager> ownedTasks;
    std::unique_ptr<ProxyManager> ownedProxy;
};
