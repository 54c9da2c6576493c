#pragma once

class IDataStore;

// Base of the objects that read and write the data store; the store is not theirs.
class DataUser {
public:
    explicit DataUser(IDataStore* store) : dataStore(store) {}
    virtual ~DataUser() = default;

    IDataStore* GetDataStore() const { return dataStore; }

protected:
    IDataStore* dataStore;
};
