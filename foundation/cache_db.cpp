/*
 * Keeps key/value rows in one encrypted SQLite file. Open must come first, then CreateTable, which
 * seeds a row for each key; UpdateValue relies on those rows, as it never inserts. The SQL
 * statements all pass through Prepare, which binds their values, and belong to a CacheStatement
 * local to the method that runs them, so each is finalized on every way out.
 */
#include "foundation/cache_db.h"

#include <sqlite3.h>

#include "foundation/ansi_text.h"

namespace {

constexpr char kCreateTable[] = "create table tVpnCache(key varchar(255), value varchar(4096));";
constexpr char kCountKey[] = "select count(*) from tVpnCache where key = ?1;";
constexpr char kSelectKey[] = "select * from tVpnCache where key = ?1;";
constexpr char kInsert[] = "insert into tVpnCache(key, value) values(?1, ?2);";
// The numbers follow the order of Prepare's parameter list, not that of the SQL text, so the key
// is passed first here as in the insert.
constexpr char kUpdate[] = "update tVpnCache set value = ?2 where key = ?1;";
constexpr char kSelectAll[] = "select key, value from tVpnCache;";

// The cache file's format: wxSQLite3's AES-128 page codec in its original layout, which
// encrypts page 1 whole. Chosen on every open, since a connection without "legacy"
// would rewrite page 1 in the newer layout at its first write.
constexpr char kCipher[] = "aes128cbc";

// SQLite takes file names in UTF-8, while the path comes in the ANSI code page; the way between
// them is through UTF-16.
std::string AnsiToUtf8(const std::string& text) {
    std::wstring wide = AnsiToWide(text);
    if (wide.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                            nullptr, nullptr);
    }
    return out;
}

}  // namespace

CacheStatement::~CacheStatement() { Reset(nullptr); }

// Takes ownership of `newStatement`. It must not be the statement already held, which is finalized
// first.
void CacheStatement::Reset(sqlite3_stmt* newStatement) {
    if (statement != nullptr) sqlite3_finalize(statement);
    statement = newStatement;
}

CacheDB::~CacheDB() { Close(); }

void CacheDB::Close() {
    if (database != nullptr) sqlite3_close_v2(database);
    database = nullptr;
}

bool CacheDB::Open(const std::string& filePath, const std::string& keyText) {
    // The open connection stays: another path or key has no effect until Close.
    if (database != nullptr) return true;
    path = filePath;
    key = keyText;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(AnsiToUtf8(path).c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // The cipher is set up before the key is given, because the key is applied to the codec
        // chosen at that moment. The config calls answer with the value now in force, so anything
        // else means the setting was not taken.
        int cipher = sqlite3mc_cipher_index(kCipher);
        if (cipher <= 0 || sqlite3mc_config(db, "cipher", cipher) != cipher ||
            sqlite3mc_config_cipher(db, kCipher, "legacy", 1) != 1) {
            rc = SQLITE_ERROR;
        }
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_key_v2(db, "main", key.data(), static_cast<int>(key.size()));
    }
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // as well.
        if (db != nullptr) sqlite3_close_v2(db);
        return false;
    }
    database = db;
    return true;
}

bool CacheDB::IsDamaged() {
    if (database == nullptr) return false;
    CacheStatement statement;
    int rc = SQLITE_DONE;
    if (!Prepare(kSelectAll, {}, statement)) {
        // Compiling the statement already reads the schema, so a wrong key can show up here,
        // before any row is read.
        rc = sqlite3_errcode(database);
    } else {
        // Each step reads the row's texts, a long one from pages of its own.
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
    }
    // The low byte is the primary code, so extended codes count too: 267 (SQLITE_CORRUPT_VTAB) &
    // 0xff is 11, SQLITE_CORRUPT.
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

bool CacheDB::Prepare(const char* sql, std::initializer_list<std::string> parameters,
                      CacheStatement& statement) {
    statement.Reset(nullptr);
    if (database == nullptr) return false;
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &prepared, nullptr) != SQLITE_OK || prepared == nullptr) {
        if (prepared != nullptr) sqlite3_finalize(prepared);
        return false;
    }
    statement.Reset(prepared);
    int index = 1;
    for (const std::string& parameter : parameters) {
        // SQLITE_TRANSIENT makes SQLite copy the text. The callers step the statement after this
        // call, when the strings in the list may be gone.
        if (sqlite3_bind_text(prepared, index++, parameter.data(), static_cast<int>(parameter.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK) {
            statement.Reset(nullptr);
            return false;
        }
    }
    return true;
}

bool CacheDB::Exec(const char* sql, std::initializer_list<std::string> parameters) {
    CacheStatement statement;
    if (!Prepare(sql, parameters, statement)) return false;
    int rc = sqlite3_step(statement.get());
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool CacheDB::CreateTable(const std::vector<std::string>& keys) {
    Exec(kCreateTable, {});  // fails when the table exists already
    for (const std::string& k : keys) {
        // The table has no unique constraint, so this count is what keeps a later run from adding
        // a second row for the key.
        if (CountKey(k) == 0) Exec(kInsert, {k, std::string()});
    }
    return true;
}

int CacheDB::CountKey(const std::string& k) {
    CacheStatement statement;
    if (!Prepare(kCountKey, {k}, statement)) return 0;
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
    return sqlite3_column_int(statement.get(), 0);
}

bool CacheDB::GetValue(const std::string& k, std::string& value) {
    CacheStatement statement;
    if (!Prepare(kSelectKey, {k}, statement)) return false;
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return false;
    const unsigned char* text = sqlite3_column_text(statement.get(), 1);
    int bytes = sqlite3_column_bytes(statement.get(), 1);
    // Copied here because the text belongs to the statement, which is finalized on return. An SQL
    // NULL reads as an empty text.
    value.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                 text != nullptr ? static_cast<size_t>(bytes) : 0);
    return true;
}

bool CacheDB::UpdateValue(const std::string& k, const std::string& value) {
    // Also true when no row has the key, since an update that matches nothing still runs to its
    // end.
    return Exec(kUpdate, {k, value});
}
