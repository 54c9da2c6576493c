#pragma once
#include <string>

class CacheDB;

// The persistence part of a record: rows of the cache table through the shared
// CacheDB (not owned; null when the record has no database).
//
// The "password" row is a secret: it is written protected for the current Windows user
// and read back as its plain text. A plain value left by an earlier run still reads as
// it stands and is protected at the next save.
class Cache {
public:
    Cache() = default;
    explicit Cache(CacheDB* db) : database(db) {}
    virtual ~Cache() = default;

    virtual bool LoadFromCache() { return true; }
    virtual bool SaveToCache() { return true; }
    virtual bool ClearCache() { return true; }

    void SetDatabase(CacheDB* db) { database = db; }
    CacheDB* GetDatabase() const { return database; }
    bool SetValue(const std::string& key, const std::string& value);
    bool GetValue(const std::string& key, std::string& value);
    bool ClearValue(const std::string& key);

protected:
    CacheDB* database = nullptr;
};
