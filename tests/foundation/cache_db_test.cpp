// The encrypted cache file through the real SQLite3 Multiple Ciphers codec.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "foundation/cache.h"
#include "foundation/cache_db.h"
#include "tests/foundation/io_test_support.h"

namespace {

const std::vector<std::string> kSeededKeys = {"username", "password", "devicecode", "loginurl",
                                              "updateurl", "homepage", "supporturl", "downversion",
                                              "group_id", "logurl", "logamout", "logupdatetime"};

// Returns -1 when the statement can't be prepared or yields no row, so a failure never looks like
// an empty table, which counts 0.
int RowCount(CacheDB& db) {
    CacheStatement statement;
    if (!db.Prepare("select count(*) from tVpnCache;", {}, statement)) return -1;
    return sqlite3_step(statement.get()) == SQLITE_ROW ? sqlite3_column_int(statement.get(), 0) : -1;
}

class CacheFile : public ::testing::Test {
protected:
    // Must stay declared before path, whose initializer calls folder.File(): members are
    // initialized in declaration order.
    iotest::ScratchFolder folder{"cache"};
    std::string path = folder.File("vpncache");
};

TEST_F(CacheFile, FreshFileIsSeededOnceWithEmptyRows) {
    {
        // The inner scope ends this object before the same file is opened again below, so the
        // second half sees what was stored in the file and not the state of a live connection.
        CacheDB db;
        ASSERT_TRUE(db.Open(path, "bluemaple"));
        ASSERT_TRUE(db.CreateTable(kSeededKeys));
        EXPECT_EQ(12, RowCount(db));
        for (const std::string& key : kSeededKeys) {
            // A non-empty start value tells a row that was read as empty from a read that never
            // wrote its output.
            std::string value = "untouched";
            EXPECT_TRUE(db.GetValue(key, value)) << key;
            EXPECT_EQ("", value) << key;
        }
    }
    CacheDB again;
    ASSERT_TRUE(again.Open(path, "bluemaple"));
    // Creating the table again on a seeded file must succeed without adding rows: the total stays
    // 12 and each key is still found exactly once.
    ASSERT_TRUE(again.CreateTable(kSeededKeys));
    EXPECT_EQ(12, RowCount(again));
    for (const std::string& key : kSeededKeys) EXPECT_EQ(1, again.CountKey(key)) << key;
}

TEST_F(CacheFile, AwkwardValuesRoundTripThroughTheFile) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"username", "o'brien"},
        {"homepage", "a;b; drop table tVpnCache;--"},
        {"devicecode", "x' or '1'='1"},
        {"supporturl", "中文測試帳號"},  // GBK bytes
        {"logurl", std::string(6000, 'L')},  // spans pages
    };
    {
        CacheDB db;
        ASSERT_TRUE(db.Open(path, "bluemaple"));
        db.CreateTable(kSeededKeys);
        // Quotes, semicolons and SQL comment marks would end or change a statement if the value
        // were pasted into its text, so these rows pass only if the value is handled as plain
        // data.
        for (const auto& [key, value] : rows) EXPECT_TRUE(db.UpdateValue(key, value)) << key;
    }
    CacheDB db;
    ASSERT_TRUE(db.Open(path, "bluemaple"));
    db.CreateTable(kSeededKeys);
    // Still 12 rows: updating a seeded key changes its row instead of adding one, and the "drop
    // table" text was stored, not run.
    EXPECT_EQ(12, RowCount(db));
    for (const auto& [key, value] : rows) {
        std::string read;
        EXPECT_TRUE(db.GetValue(key, read)) << key;
        EXPECT_EQ(value, read) << key;
    }
}

TEST_F(CacheFile, FileShowsNeitherTheHeaderNorAStoredValue) {
    const std::string secret = "clear-text-would-show-4711";
    {
        CacheDB db;
        ASSERT_TRUE(db.Open(path, "bluemaple"));
        db.CreateTable(kSeededKeys);
        ASSERT_TRUE(db.UpdateValue("homepage", secret));
    }
    std::string bytes;
    ASSERT_TRUE(iotest::ReadWholeFile(path, bytes));
    // Checked before the searches, because a missing phrase proves nothing about an empty or
    // nearly empty file.
    ASSERT_GE(bytes.size(), 1024u);
    // An unencrypted SQLite database begins with this text.
    EXPECT_EQ(std::string::npos, bytes.find("SQLite format 3"));
    EXPECT_EQ(std::string::npos, bytes.find(secret));
    // The table name is part of the schema that SQLite stores in the file, so it would show up if
    // only the row values were enciphered.
    EXPECT_EQ(std::string::npos, bytes.find("tVpnCache"));
}

TEST_F(CacheFile, WrongKeyReadsNothingWritesNothingAndLeavesTheFile) {
    {
        CacheDB db;
        ASSERT_TRUE(db.Open(path, "bluemaple"));
        db.CreateTable(kSeededKeys);
        ASSERT_TRUE(db.UpdateValue("username", "alice"));
    }
    std::string before;
    ASSERT_TRUE(iotest::ReadWholeFile(path, before));
    {
        CacheDB wrong;
        // Opening succeeds even with the wrong key. The mismatch only shows in the calls that
        // follow, so a caller can't take a true result from Open as proof that the key fits.
        ASSERT_TRUE(wrong.Open(path, "redmaples"));
        // The result is left unchecked; what matters is that the attempt does not alter the file,
        // which the byte comparison below covers.
        wrong.CreateTable(kSeededKeys);
        std::string value = "untouched";
        EXPECT_FALSE(wrong.GetValue("username", value));
        EXPECT_EQ("untouched", value);
        EXPECT_EQ(0, wrong.CountKey("username"));
        EXPECT_FALSE(wrong.UpdateValue("username", "mallory"));
    }
    std::string after;
    ASSERT_TRUE(iotest::ReadWholeFile(path, after));
    // Compares the whole file, so even a failed update that touched a single byte would be
    // noticed.
    EXPECT_EQ(before, after);

    CacheDB right;
    ASSERT_TRUE(right.Open(path, "bluemaple"));
    std::string value;
    EXPECT_TRUE(right.GetValue("username", value));
    EXPECT_EQ("alice", value);
}

TEST_F(CacheFile, WriteThatCannotFinishIsAFailure) {
    CacheDB db;
    ASSERT_TRUE(db.Open(path, "bluemaple"));
    db.CreateTable(kSeededKeys);
    CacheDB other;
    ASSERT_TRUE(other.Open(path, "bluemaple"));
    // An exclusive transaction on a second connection keeps the first from getting the lock it
    // needs to write. The update must then report failure instead of losing the value silently.
    ASSERT_TRUE(other.Exec("begin exclusive;", {}));
    EXPECT_FALSE(db.UpdateValue("username", "blocked"));
    ASSERT_TRUE(other.Exec("rollback;", {}));
    // The same connection works again once the lock is gone, so the failed write has not left it
    // unusable.
    EXPECT_TRUE(db.UpdateValue("username", "free"));
}

TEST_F(CacheFile, UnopenablePathLeavesEveryOperationFailing) {
    CacheDB db;
    // SQLite can create a missing file but not a missing folder, so this open has to fail.
    EXPECT_FALSE(db.Open(folder.File("missing-folder\\vpncache"), "bluemaple"));
    EXPECT_FALSE(db.IsOpen());
    std::string value = "untouched";
    EXPECT_FALSE(db.GetValue("username", value));
    EXPECT_EQ("untouched", value);
    EXPECT_EQ(0, db.CountKey("username"));
    EXPECT_FALSE(db.UpdateValue("username", "x"));
}

TEST_F(CacheFile, PasswordRowIsProtectedAndAPlainOneStillReads) {
    CacheDB db;
    ASSERT_TRUE(db.Open(path, "bluemaple"));
    db.CreateTable(kSeededKeys);
    // The cache works on top of the same database object, so the test can read a row both ways:
    // raw through db and converted through cache.
    Cache cache(&db);

    // Written past the cache, so the row has no "dpapi:" prefix. Such a value must come back
    // exactly as stored.
    ASSERT_TRUE(db.UpdateValue("password", "plain-from-before"));
    std::string read;
    EXPECT_TRUE(cache.GetValue("password", read));
    EXPECT_EQ("plain-from-before", read);

    ASSERT_TRUE(cache.SetValue("password", read));
    std::string stored;
    ASSERT_TRUE(db.GetValue("password", stored));
    EXPECT_EQ(std::string::npos, stored.find("plain-from-before"));
    // The prefix has to stand at position 0, since it marks the row as protected when it is read
    // back.
    EXPECT_EQ(0u, stored.find("dpapi:"));
    std::string back;
    EXPECT_TRUE(cache.GetValue("password", back));
    EXPECT_EQ("plain-from-before", back);

    // The prefix is right but the bytes after it can't be unprotected: the read fails and the
    // output stays as it was, instead of returning the raw row.
    ASSERT_TRUE(db.UpdateValue("password", "dpapi:00ff00"));  // not a blob of ours
    std::string bad = "untouched";
    EXPECT_FALSE(cache.GetValue("password", bad));
    EXPECT_EQ("untouched", bad);

    // A cleared password is a successful read of an empty text, not a failure to unprotect.
    ASSERT_TRUE(cache.ClearValue("password"));
    EXPECT_TRUE(cache.GetValue("password", read));
    EXPECT_EQ("", read);
}

TEST(Cache, WithoutDatabaseEverythingFails) {
    Cache cache;
    std::string value = "untouched";
    EXPECT_FALSE(cache.SetValue("username", "x"));
    EXPECT_FALSE(cache.GetValue("username", value));
    EXPECT_FALSE(cache.ClearValue("username"));
    EXPECT_EQ("untouched", value);
    // Unlike the three value calls above, the whole-cache calls report success when there is no
    // database.
    EXPECT_TRUE(cache.LoadFromCache());
    EXPECT_TRUE(cache.SaveToCache());
    EXPECT_TRUE(cache.ClearCache());
}

}  // namespace
