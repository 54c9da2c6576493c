#pragma once
// Per-user state the store's tests start from and leave behind: no remembered account
// in the registry, and a cache file of their own or the working folder's, made anew.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/cache_db.h"
#include "foundation/reg_cache.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/path_creater.h"
#include "model/path_store.h"
#include "model/path_util.h"
#include "tests/support/url_config_reset.h"

namespace testing_state {

using ::ResetUrlConfig;

inline void ForgetAccount()
{
    RegCache registry;
    registry.DeleteValue("username");
    registry.DeleteValue("password");
}

inline std::string RegistryValue(const char* name)
{
    RegCache registry;
    std::string value;
    registry.GetValue(name, value);
    return value;
}

inline std::string CacheValue(CacheDB& db, const char* key)
{
    std::string value = "<missing>";
    db.GetValue(key, value);
    return value;
}

// The working folder's cache file, deleted so that Init creates it anew.
inline void DeleteWorkingCacheFile()
{
    PathStore paths;
    PathCreater().CreatePaths(&paths);
    DeleteFilePath(paths.GetCacheDbPath());
}

}  // namespace testing_state

// A test on a fresh store over the real working folder, cache file and registry; the
// account and the cache file are gone again afterwards.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_state::ForgetAccount();
        testing_state::ResetUrlConfig();
        testing_state::DeleteWorkingCacheFile();
        ASSERT_TRUE(store.Init());
        ASSERT_NE(store.GetCacheDb(), nullptr);
        ASSERT_TRUE(store.GetCacheDb()->IsOpen());
    }
    void TearDown() override
    {
        testing_state::ForgetAccount();
        testing_state::ResetUrlConfig();
        owned.reset();  // closes the cache file, so that it can go too
        testing_state::DeleteWorkingCacheFile();
    }

    std::unique_ptr<DataManager> owned = std::make_unique<DataManager>();
    DataManager& store = *owned;
};
