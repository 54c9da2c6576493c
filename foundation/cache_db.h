#pragma once
#include <initializer_list>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement, finalized when it goes out of scope.
class CacheStatement {
public:
    CacheStatement() = default;
    ~CacheStatement();
    CacheStatement(const CacheStatement&) = delete;
    CacheStatement& operator=(const CacheStatement&) = delete;

    sqlite3_stmt* get() const { return statement; }
    void Reset(sqlite3_stmt* newStatement);

private:
    sqlite3_stmt* statement = nullptr;
};

// The encrypted key/value cache "tVpnCache" in one SQLite file (wxSQLite3 AES-128 page
// codec). One connection in serialized mode, shared by every thread; every key and value
// reaches SQL as a bound parameter.
class CacheDB {
public:
    CacheDB() = default;
    virtual ~CacheDB();
    CacheDB(const CacheDB&) = delete;
    CacheDB& operator=(const CacheDB&) = delete;

    // Opens or creates the file and attaches the codec with the key. True at once when
    // already open. A file written under another key opens; its statements then fail.
    bool Open(const std::string& path, const std::string& key);
    void Close();
    bool IsOpen() const { return database != nullptr; }

    // True when the open file cannot serve as the cache: reading every row of the table
    // finds no database under the key (another key, another format, random bytes) or a
    // damaged one. A file without the table yet (a new or empty one) is not damaged, and
    // neither is one that cannot be read for the moment (locked, an I/O error).
    bool IsDamaged();

    // Creates the table when missing and seeds every listed key that has no row.
    bool CreateTable(const std::vector<std::string>& keys);
    // True when a row was found; `value` then holds the first row's value.
    bool GetValue(const std::string& key, std::string& value);
    // Rows with that key; 0 on any failure.
    int CountKey(const std::string& key);
    // Sets the value of every row with that key; true when the statement ran to its end.
    bool UpdateValue(const std::string& key, const std::string& value);

    // Prepare, one step, finalize; true only when the step finished (a row or done).
    bool Exec(const char* sql, std::initializer_list<std::string> parameters);
    bool Prepare(const char* sql, std::initializer_list<std::string> parameters,
                 CacheStatement& statement);

private:
    sqlite3* database = nullptr;
    std::string path;
    std::string key;
};
