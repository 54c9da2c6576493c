// Writes an encrypted cache file into the build tree for the independent reader
// (tests/support/wxaes128_reader.py), which checks what is written here.
#include <gtest/gtest.h>

#include "foundation/cache.h"
#include "foundation/cache_db.h"
#include "tests/foundation/io_test_support.h"

namespace {

// The macro must expand to a string literal, as it is joined to the drive prefix at compile time.
// Forward slashes are turned into backslashes to give a Windows path.
std::string OutputPath() {
    std::string path = "Z:" VEXA_CACHE_FILE_OUT;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

TEST(CacheFileForReader, WritesTheKnownRows) {
    const std::string path = OutputPath();
    // Removes the file of an earlier run, so that the rows come from this run alone. The result is
    // ignored because there may be nothing to delete.
    DeleteFileW(AnsiToWide(path).c_str());
    CacheDB db;
    ASSERT_TRUE(db.Open(path, "bluemaple"));
    ASSERT_TRUE(db.CreateTable({"username", "password", "devicecode", "loginurl", "updateurl", "homepage",
                                "supporturl", "downversion", "group_id", "logurl", "logamout",
                                "logupdatetime"}));
    Cache cache(&db);
    EXPECT_TRUE(cache.SetValue("username", "reader's account; 中文"));
    EXPECT_TRUE(cache.SetValue("password", "never-in-clear"));
    EXPECT_TRUE(cache.SetValue("loginurl", "http://127.0.0.1:18000/api/"));
    EXPECT_TRUE(cache.SetValue("logurl", std::string(6000, 'L')));
    // Closed explicitly so that the existence check sees the file after the database is finished
    // with it.
    db.Close();
    EXPECT_TRUE(iotest::FileExists(path));
}

}  // namespace
