// The account, device code and chosen-group records against the real cache file and
// registry: what each setter persists, and what a load prefers.
#include <gtest/gtest.h>

#include <string>

#include "model/device_code.h"
#include "model/select_group_id.h"
#include "model/user.h"
#include "tests/model/user_state.h"

namespace {

using testing_state::CacheValue;
using testing_state::RegistryValue;

class AccountRecordsTest : public StoreTest {
protected:
    CacheDB& db() { return *store.GetCacheDb(); }
};

User MakeSource(int64_t available, const std::string& limitExpiration)
{
    User source;
    source.SetVip(1);
    source.SetPlanName("plan");
    source.SetLimitExpiration(limitExpiration);
    source.SetAvailable(available);
    source.SetEnabled(1);
    return source;
}

TEST_F(AccountRecordsTest, CopyFromClampsTrafficAndRecomputesEnabled)
{
    struct Case {
        int64_t available;
        const char* limitExpiration;
        int64_t storedAvailable;
        int32_t enabled;
    } cases[] = {
        {-5, "1", 0, 1},
        {0, "0", 0, 0},   // a traffic plan with nothing left
        {7, "0", 7, 1},
        {0, "", 0, 1},    // an empty flag is not "0"
        {-1, "00", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limitExpiration);
        User stored(&db());
        stored.SetEnabled(c.enabled ? 0 : 1);  // the source's number is never used
        const User source = MakeSource(c.available, c.limitExpiration);
        ASSERT_TRUE(stored.CopyFrom(&source));
        EXPECT_EQ(stored.GetAvailable(), c.storedAvailable);
        EXPECT_EQ(stored.GetEnabled(), c.enabled);
        EXPECT_TRUE(stored.IsVip());
    }
}

TEST_F(AccountRecordsTest, CopyFromPersistsCredentialsAndKeepsConnectionState)
{
    User stored(&db());
    stored.SetAvailable(100);
    stored.AddUsage(10, 20, 1.0f);
    stored.SetAccountingId("42");
    stored.SetUploadInterval(60);
    stored.SetValid(true);
    stored.SetExpired(true);

    User source = MakeSource(5, "1");
    source.SetUserName("alice");
    source.SetPassword("s3cret;'");
    source.SetAccountingId("other");
    ASSERT_TRUE(stored.CopyFrom(&source));
    EXPECT_FALSE(stored.CopyFrom(nullptr));

    EXPECT_EQ(stored.GetUsedSent(), 10);
    EXPECT_EQ(stored.GetUsedReceived(), 20);
    EXPECT_EQ(stored.GetAccountingId(), "42");
    EXPECT_EQ(stored.GetUploadInterval(), 60);
    EXPECT_TRUE(stored.IsValid());
    EXPECT_TRUE(stored.IsExpired());
    EXPECT_EQ(RegistryValue("username"), "alice");
    EXPECT_EQ(RegistryValue("password"), "s3cret;'");
    EXPECT_EQ(CacheValue(db(), "username"), "alice");
    Cache reader(&db());
    std::string password;
    ASSERT_TRUE(reader.GetValue("password", password));
    EXPECT_EQ(password, "s3cret;'");
}

TEST_F(AccountRecordsTest, EmptyPasswordDeletesTheRegistryValueAndEmptiesTheRow)
{
    User stored(&db());
    stored.SetPassword("pw");
    ASSERT_EQ(RegistryValue("password"), "pw");
    stored.SetPassword("");
    std::string value;
    EXPECT_FALSE(RegCache().GetValue("password", value));
    EXPECT_EQ(CacheValue(db(), "password"), "");
}

TEST_F(AccountRecordsTest, LoadPrefersTheCachedPair)
{
    Cache cache(&db());
    cache.SetValue("username", "cached");
    cache.SetValue("password", "cachedpw");
    RegCache().SetValue("username", "registered");
    RegCache().SetValue("password", "registeredpw");

    User user(&db());
    ASSERT_TRUE(user.LoadFromCache());
    EXPECT_TRUE(user.IsValid());
    EXPECT_EQ(user.GetUserName(), "cached");
    EXPECT_EQ(user.GetPassword(), "cachedpw");
    EXPECT_EQ(RegistryValue("username"), "cached");  // written back
}

TEST_F(AccountRecordsTest, HalfACachedPairFallsBackToTheRegistryPair)
{
    Cache(&db()).SetValue("username", "cached-only");
    RegCache().SetValue("username", "registered");
    RegCache().SetValue("password", "registeredpw");

    User user(&db());
    ASSERT_TRUE(user.LoadFromCache());
    EXPECT_EQ(user.GetUserName(), "registered");
    EXPECT_EQ(user.GetPassword(), "registeredpw");
    EXPECT_EQ(CacheValue(db(), "username"), "registered");
}

TEST_F(AccountRecordsTest, HalfARegistryPairLoadsNothing)
{
    Cache(&db()).SetValue("username", "cached-only");
    RegCache().SetValue("username", "registered");

    User user(&db());
    EXPECT_FALSE(user.LoadFromCache());
    EXPECT_FALSE(user.IsValid());
    EXPECT_EQ(user.GetUserName(), "");
}

TEST_F(AccountRecordsTest, WithoutADatabaseTheRegistryStillPersists)
{
    User temporary;
    temporary.SetUserName("parsed");
    EXPECT_EQ(RegistryValue("username"), "parsed");
    EXPECT_EQ(CacheValue(db(), "username"), "");

    RegCache().SetValue("password", "pw");
    User loader;
    ASSERT_TRUE(loader.LoadFromCache());  // no cache: the registry pair
    EXPECT_EQ(loader.GetPassword(), "pw");
}

TEST_F(AccountRecordsTest, SaveWritesOnlyACompletePair)
{
    User user(&db());
    user.SetUserName("bob");
    testing_state::ForgetAccount();
    Cache(&db()).ClearValue("username");
    EXPECT_FALSE(user.SaveToCache());
    EXPECT_EQ(RegistryValue("username"), "");
    EXPECT_EQ(CacheValue(db(), "username"), "");

    user.SetPassword("pw");
    testing_state::ForgetAccount();
    ASSERT_TRUE(user.SaveToCache());
    EXPECT_EQ(RegistryValue("username"), "bob");
    EXPECT_EQ(RegistryValue("password"), "pw");
    EXPECT_EQ(CacheValue(db(), "username"), "bob");
}

TEST(UserExpiryTest, ExpiresOnlyWhenTheEndSortsBeforeNow)
{
    const std::string now = "2024-05-06 07:08:09";
    struct Case {
        bool valid;
        const char* expiration;
        bool expired;
    } cases[] = {
        {true, "2024-05-06 07:08:09", false},  // the exact second is not past
        {true, "2024-05-06 07:08:08", true},
        {true, "2024-05-06 07:08:10", false},
        {true, "", true},
        {false, "2000-01-01 00:00:00", false},  // an invalid account never expires
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiration);
        User user;
        user.SetValid(c.valid);
        user.SetExpiration(c.expiration);
        EXPECT_EQ(user.UpdateExpiredAt(now), c.expired);  // changed from false
        EXPECT_EQ(user.IsExpired(), c.expired);
        EXPECT_FALSE(user.UpdateExpiredAt(now));  // no change the second time
    }

    User user;
    user.SetValid(true);
    user.SetExpiration("9999-12-31 23:59:59");
    EXPECT_FALSE(user.UpdateExpired());
    user.SetExpiration("1999-12-31 23:59:59");
    EXPECT_TRUE(user.UpdateExpired());
    user.SetValid(false);
    EXPECT_TRUE(user.UpdateExpired());  // back to not expired
    EXPECT_FALSE(user.IsExpired());
}

TEST_F(AccountRecordsTest, DeviceCodeIsGeneratedOnceAndThenLoaded)
{
    DeviceCode first(&db());
    EXPECT_FALSE(first.LoadFromCache());  // nothing cached: generated and saved
    const std::string code = first.GetCode();
    EXPECT_EQ(first.IsValid(), !code.empty());
    EXPECT_EQ(CacheValue(db(), "devicecode"), code);
    EXPECT_EQ(first.GetCodeWithSuffix(), code + "vexa");

    DeviceCode second(&db());
    EXPECT_EQ(second.LoadFromCache(), !code.empty());
    EXPECT_EQ(second.GetCode(), code);

    Cache(&db()).SetValue("devicecode", "00AABBCCDDEE");
    DeviceCode cached(&db());
    ASSERT_TRUE(cached.LoadFromCache());
    EXPECT_EQ(cached.GetCodeWithSuffix(), "00AABBCCDDEEvexa");

    DeviceCode empty;
    EXPECT_EQ(empty.GetCodeWithSuffix(), "vexa");
    EXPECT_FALSE(empty.SaveToCache());
}

TEST_F(AccountRecordsTest, GroupIdPersistsOnlyWhenNonEmpty)
{
    SelectGroupId id(&db());
    EXPECT_FALSE(id.LoadFromCache());
    EXPECT_FALSE(id.IsValid());

    id.SetGroupId("g7");
    EXPECT_EQ(CacheValue(db(), "group_id"), "");  // the setter persists nothing
    EXPECT_TRUE(id.SaveToCache());
    id.SetGroupId("");
    EXPECT_FALSE(id.SaveToCache());
    EXPECT_EQ(CacheValue(db(), "group_id"), "g7");

    SelectGroupId loaded(&db());
    ASSERT_TRUE(loaded.LoadFromCache());
    EXPECT_TRUE(loaded.IsValid());
    EXPECT_EQ(loaded.GetGroupId(), "g7");
}

}  // namespace
