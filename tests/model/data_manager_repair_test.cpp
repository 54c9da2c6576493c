// Start-up over a damaged cache file in the real working folder: the file is kept aside
// byte for byte, a new one takes its place, and what is chosen afterwards is there at the
// next start. The new files are copied out for the independent reader of the format
// (check_repaired_caches.py).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/link_log.h"
#include "tests/model/user_state.h"

namespace {

constexpr char kGroup[] = "g7";

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string OutputFolder()
{
    std::string path = "Z:" VEXA_REPAIRED_CACHES "\\";
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// A cache file as the program writes it under `key`, with a value on pages of its own.
void WriteCacheFile(const std::string& path, const std::string& key)
{
    std::unique_ptr<CacheDB> db = DataManager::CreateCacheDb(path, key);
    db->UpdateValue("username", "alice");
    db->UpdateValue("logurl", std::string(6000, 'L'));
}

void WriteRandomBytes(const std::string& path)
{
    std::mt19937 random(13);
    std::string bytes(3 * 4096, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    WriteBytes(path, bytes);
}

// A file of ours cut in half: three pages of 4096 bytes, cut in the middle of the table's.
void WriteCutCacheFile(const std::string& path)
{
    WriteCacheFile(path, "bluemaple");
    const std::string whole = ReadBytes(path);
    ASSERT_EQ(whole.size(), 3 * 4096u);
    WriteBytes(path, whole.substr(0, whole.size() / 2));
}

void WritePlainSqliteFile(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "create table tVpnCache(key varchar(255), value varchar(4096));"
                 "insert into tVpnCache values('username', 'alice');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class CacheRepairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_state::ForgetAccount();
        testing_state::ResetUrlConfig();
        PathCreater().CreatePaths(&paths);
        DeleteCacheFiles();
    }
    void TearDown() override
    {
        testing_state::ForgetAccount();
        testing_state::ResetUrlConfig();
        DeleteCacheFiles();
    }

    std::string CachePath() const { return paths.GetCacheDbPath(); }
    std::string InFolder(const std::string& name) const { return paths.GetBaseDir() + name; }
    std::string LogText() const { return ReadBytes(LinkLogPath(paths.GetBaseDir())); }

    // The names in the working folder that start like a damaged file set aside, sorted.
    std::vector<std::string> AsideNames() const
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(InFolder("vpncache.damaged-*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
        std::sort(names.begin(), names.end());
        return names;
    }

    void DeleteCacheFiles() const
    {
        DeleteFilePath(CachePath());
        for (const std::string& name : AsideNames())
            DeleteFilePath(InFolder(name));
    }

    PathStore paths;
};

TEST_F(CacheRepairTest, ADamagedFileIsKeptAsideAndANewOneRemembersAgain)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        bool setAside;
    };
    const std::vector<Case> cases = {
        {"random-bytes", WriteRandomBytes, true},
        {"cut-in-half", WriteCutCacheFile, true},
        {"another-key", [](const std::string& path) { WriteCacheFile(path, "redmaples"); }, true},
        {"plain-sqlite", WritePlainSqliteFile, true},
        // Nothing to lose in 0 bytes: seeding the file in place is its repair.
        {"empty", [](const std::string& path) { WriteBytes(path, ""); }, false},
        {"usable", [](const std::string& path) { WriteCacheFile(path, "bluemaple"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteCacheFiles();
        c.write(CachePath());
        const std::string original = ReadBytes(CachePath());
        const std::string logBefore = LogText();
        {
            DataManager store;
            ASSERT_TRUE(store.Init());
            store.SetSelectedGroupId(kGroup);
        }

        std::vector<std::string> aside = AsideNames();
        const std::string logged = LogText().substr(logBefore.size());
        if (c.setAside) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(ReadBytes(InFolder(aside[0])) == original);
            EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
            EXPECT_NE(logged.find("moved to " + aside[0]), std::string::npos) << logged;
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(logged, "");
        }

        DataManager again;
        ASSERT_TRUE(again.Init());
        EXPECT_TRUE(again.LoadSelectGroupIdFromCache());
        EXPECT_EQ(again.GetSelectGroupId().GetGroupId(), kGroup);
        EXPECT_EQ(AsideNames(), aside);
        const std::string copy = OutputFolder() + c.name + ".vpncache";
        EXPECT_TRUE(CopyFileA(CachePath().c_str(), copy.c_str(), FALSE));
    }
}

TEST_F(CacheRepairTest, AFileHeldOpenElsewhereIsLeftAloneForThatStart)
{
    WriteCacheFile(CachePath(), "redmaples");
    const std::string original = ReadBytes(CachePath());
    // Another program reading the file without letting it be moved.
    HANDLE held = CreateFileA(CachePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string logBefore = LogText();
    {
        DataManager store;
        ASSERT_TRUE(store.Init());
        store.SetSelectedGroupId(kGroup);
        // As before the repair existed: the choice lives in memory, the file takes nothing.
        EXPECT_EQ(store.GetSelectGroupId().GetGroupId(), kGroup);
        EXPECT_TRUE(store.GetCacheDb()->IsOpen());
        EXPECT_EQ(store.GetCacheDb()->CountKey("group_id"), 0);
    }
    EXPECT_TRUE(AsideNames().empty());
    EXPECT_TRUE(ReadBytes(CachePath()) == original);
    EXPECT_NE(LogText().substr(logBefore.size()).find("cannot be moved"), std::string::npos);
    CloseHandle(held);

    // The next start, with the file let go, repairs it.
    DataManager next;
    ASSERT_TRUE(next.Init());
    const std::vector<std::string> aside = AsideNames();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadBytes(InFolder(aside[0])) == original);
    EXPECT_EQ(next.GetCacheDb()->CountKey("group_id"), 1);
}

TEST_F(CacheRepairTest, OnlyTheThreeNewestDamagedFilesAreKept)
{
    for (const char* name : {"vpncache.damaged-20200101-000000", "vpncache.damaged-20210101-000000",
                             "vpncache.damaged-20220101-000000"})
        WriteBytes(InFolder(name), name);
    WriteBytes(InFolder("vpncache.damaged-notes.txt"), "the user's own");
    WriteRandomBytes(CachePath());
    const std::string original = ReadBytes(CachePath());

    DataManager store;
    ASSERT_TRUE(store.Init());

    const std::vector<std::string> names = AsideNames();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "vpncache.damaged-20210101-000000");
    EXPECT_EQ(names[1], "vpncache.damaged-20220101-000000");
    EXPECT_TRUE(ReadBytes(InFolder(names[2])) == original);
    EXPECT_EQ(names[3], "vpncache.damaged-notes.txt");
}

}  // namespace
