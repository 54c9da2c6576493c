#pragma once

class IDataStore;
class IVpnTaskManager;

// Where a window reads the data store and starts requests: the facade's managers, unless
// its owner hands it others.
class WindowDataAccess {
public:
    IDataStore* Store();
    IVpnTaskManager* Tasks();

    IDataStore* dataStore = nullptr;         // not owned; null: the facade's
    IVpnTaskManager* taskManager = nullptr;  // not owned; null: the facade's
};

class VPN;

// The facade while it exists, else null: windows that outlive it (hidden, during the
// program's end) never bring a new one into being.
VPN* LiveFacade();
