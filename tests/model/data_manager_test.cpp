// The data store over the real working folder: the setters' rules, the copies it hands
// out, and the in-place operations other threads use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/user_state.h"

namespace {

using testing_state::CacheValue;
using testing_state::RegistryValue;

// The group holds a single server. The pair of group id and host is what the ping calls use to
// find it, and an empty image URL stands for a group without a picture.
ServerGroupA Group(const std::string& id, const std::string& host, const std::string& image = "")
{
    ServerGroupA group;
    group.SetGroupId(id);
    group.SetImageUrl(image);
    SServer server;
    server.SetHost(host);
    server.SetValid(true);
    group.SetServer(server);
    return group;
}

Service Package(const std::string& id, const std::string& name)
{
    Service service;
    service.SetSrvId(id);
    service.SetSrvName(name);
    return service;
}

// The service name is left unset, so a name seen later on such a record can only come from the
// store matching the service id against its service list.
BuyRecord Purchase(const std::string& order, const std::string& serviceId)
{
    BuyRecord record;
    record.SetOrderNumber(order);
    record.SetServiceId(serviceId);
    return record;
}

// The names come in record order, with an empty string for a record that has no name yet, so one
// vector comparison checks both the matches and their order.
std::vector<std::string> Names(const BuyRecordList& list)
{
    std::vector<std::string> names;
    for (const BuyRecord& record : list.GetRecords())
        names.push_back(record.GetServiceName());
    return names;
}

using DataManagerTest = StoreTest;

// The body makes no Init call of its own; it expects the fixture to hand over a store that is
// already started.
TEST_F(DataManagerTest, InitMakesTheWorkingFolderAndSeedsTheCache)
{
    const PathStore& paths = store.GetPathStore();
    EXPECT_FALSE(paths.GetBaseDir().empty());
    // No separator is added between the two parts, so the base folder must end in its own for the
    // file to land inside it.
    EXPECT_EQ(paths.GetCacheDbPath(), paths.GetBaseDir() + "vpncache");
    EXPECT_NE(GetFileAttributesA(paths.GetTempCacheDir().c_str()), INVALID_FILE_ATTRIBUTES);
    // Exactly one row per key is wanted: 0 means the key was not seeded, 2 that it was seeded
    // twice. The count says nothing about the value.
    for (const char* key : {"username", "password", "devicecode", "loginurl", "group_id", "logupdatetime"})
        EXPECT_EQ(store.GetCacheDb()->CountKey(key), 1) << key;
    // Seeding rows is not the same as loading them: the user and the server list stay invalid
    // until something is stored.
    EXPECT_FALSE(store.GetUser().IsValid());
    EXPECT_FALSE(store.GetServerList().IsValid());
}

TEST_F(DataManagerTest, OnlyTheFirstUrlConfigurationIsTaken)
{
    UrlConfig first;
    first.loginUrl = "http://127.0.0.1:18000/api";
    first.SetTrafficMultipleText("2");
    UrlConfig second;
    second.loginUrl = "http://127.0.0.1:18001/other";

    EXPECT_TRUE(store.SetUrlConfig(first));
    EXPECT_FALSE(store.SetUrlConfig(second));
    // The accepted configuration is read back through the process-wide Configure instance, not
    // through the store, so it can outlive one test's store.
    const UrlConfig& config = *Configure::GetInstance()->GetUrlConfig();
    EXPECT_EQ(config.GetLoginUrl(), "http://127.0.0.1:18000/api");
    EXPECT_TRUE(config.IsValid());
    EXPECT_TRUE(config.IsUpdated());
    EXPECT_FLOAT_EQ(config.GetTrafficMultiple(), 2.0f);
}

// A configuration loaded from the cache does not use up the one acceptance: the first SetUrlConfig
// after it still returns true and wins.
TEST_F(DataManagerTest, ACachedConfigurationIsStillReplacedByTheFirstAnswer)
{
    Configure::GetInstance()->GetUrlConfig()->SetDatabase(store.GetCacheDb());
    // The row is written directly, past the store, so that the load has a URL to find.
    Cache(store.GetCacheDb()).SetValue("loginurl", "http://127.0.0.1:18000/cached");
    ASSERT_TRUE(store.LoadUrlConfigFromCache());

    UrlConfig answer;
    answer.loginUrl = "http://127.0.0.1:18000/answer";
    EXPECT_TRUE(store.SetUrlConfig(answer));
    EXPECT_EQ(Configure::GetInstance()->GetUrlConfig()->GetLoginUrl(), "http://127.0.0.1:18000/answer");
    // The row is overwritten as well as the value in memory, otherwise a later load would bring
    // the cached URL back.
    EXPECT_EQ(CacheValue(*store.GetCacheDb(), "loginurl"), "http://127.0.0.1:18000/answer");
}

TEST_F(DataManagerTest, ReadyNeedsAValidUserAndASignInUrl)
{
    User user;
    user.SetUserName("u");
    user.SetPassword("p");
    store.SetUser(user);
    EXPECT_FALSE(store.IsReady());  // no configuration yet

    UrlConfig withoutLogin;
    withoutLogin.homepage = "http://127.0.0.1/";
    store.SetUrlConfig(withoutLogin);
    EXPECT_FALSE(store.IsReady());  // valid, but no sign-in URL

    // Without this reset the complete configuration would be refused, because the one without a
    // sign-in URL has already been taken.
    testing_state::ResetUrlConfig();
    UrlConfig complete;
    complete.loginUrl = "http://127.0.0.1:18000";
    store.SetUrlConfig(complete);
    EXPECT_TRUE(store.IsReady());
    // Dropping the user's validity is enough to end readiness, although the configuration stays
    // complete.
    store.SetUserValid(false);
    EXPECT_FALSE(store.IsReady());
}

// Follows one account through three stages: stored with its values normalised, changed as a
// detached copy without effect on the store, then handed back and taken over.
TEST_F(DataManagerTest, SetUserPersistsAndHandsOutDetachedCopies)
{
    User answer;
    answer.SetUserName("carol");
    answer.SetPassword("pw1");
    answer.SetLimitExpiration("0");
    answer.SetAvailable(-3);
    answer.SetExpiration("1999-01-01 00:00:00");
    ASSERT_TRUE(store.SetUser(answer));

    User copy = store.GetUser();
    EXPECT_TRUE(copy.IsValid());
    EXPECT_TRUE(copy.IsUpdated());
    EXPECT_TRUE(copy.IsExpired());
    // The negative traffic of -3 is stored as 0, and with nothing left the account is not enabled.
    EXPECT_EQ(copy.GetEnabled(), 0);
    EXPECT_EQ(copy.GetAvailable(), 0);
    EXPECT_EQ(CacheValue(*store.GetCacheDb(), "username"), "carol");

    // A copy is not the stored record, and it writes no cache row.
    copy.SetPlanName("changed");
    // The password has a cache row of its own, so this setter would show whether a copy still
    // writes to the database.
    copy.SetPassword("copy-only");
    EXPECT_EQ(store.GetUser().GetPlanName(), "");
    EXPECT_EQ(store.GetUser().GetPassword(), "pw1");
    std::string cached;
    Cache(store.GetCacheDb()).GetValue("password", cached);
    EXPECT_EQ(cached, "pw1");

    // Handing a changed copy back stores it, as the account refresh does.
    copy.SetPlanName("refreshed");
    copy.SetAvailable(10);
    store.SetUser(copy);
    EXPECT_EQ(store.GetUser().GetPlanName(), "refreshed");
    // The expiry date is still in 1999 and the limit flag still "0", so here the 10 units of
    // traffic alone turn the account on again.
    EXPECT_EQ(store.GetUser().GetEnabled(), 1);
}

TEST_F(DataManagerTest, InPlaceWritesReachTheStoredUser)
{
    User answer;
    answer.SetUserName("dave");
    answer.SetPassword("old");
    answer.SetLimitExpiration("1");
    answer.SetAvailable(1000);
    store.SetUser(answer);

    EXPECT_TRUE(store.SetUserEnabled(0));
    // The return value tells whether anything changed: the first call goes from 1 to 0, the second
    // finds 0 already there.
    EXPECT_FALSE(store.SetUserEnabled(0));
    store.SetAvailableTraffic(500);
    store.SetConnectionAccounting("123456", 60);
    // With a multiple of 0.5, 3 sent counts as 1.5 and 5 received as 2.5. The fractions are
    // dropped, giving the 1 and 2 checked below.
    Configure::GetInstance()->GetUrlConfig()->SetTrafficMultipleText("0.5");
    EXPECT_TRUE(store.AddTraffic(3, 5));
    UserTraffic local;
    local.SetAvailable(1);
    local.AddUsage(3, 5);  // the configured multiple, as the store's
    EXPECT_EQ(local.GetUsedSent(), 1);
    store.SetUserPassword("new");

    const User user = store.GetUser();
    EXPECT_EQ(user.GetEnabled(), 0);
    EXPECT_EQ(user.GetAvailable(), 500);
    EXPECT_EQ(user.GetAccountingId(), "123456");
    EXPECT_EQ(user.GetUploadInterval(), 60);
    EXPECT_EQ(user.GetUsedSent(), 1);
    EXPECT_EQ(user.GetUsedReceived(), 2);
    EXPECT_EQ(user.GetPassword(), "new");
    // The new password reaches the registry too, not only the user in memory.
    EXPECT_EQ(RegistryValue("password"), "new");

    store.ResetTraffic();
    EXPECT_EQ(store.GetUser().GetUsedSent(), 0);
    store.SetAvailableTraffic(0);
    // With no traffic available, usage is refused and the call reports false.
    EXPECT_FALSE(store.AddTraffic(3, 5));

    // The callback gets the stored user by reference, so its change stays, unlike one made on the
    // result of GetUser.
    store.WithUser([](User& stored) { stored.SetSessionId("s1"); });
    EXPECT_EQ(store.GetUser().GetSessionId(), "s1");
}

TEST_F(DataManagerTest, UserCacheLoadAndSaveGoThroughTheStore)
{
    // Only the registry is filled here, so the user name found in the database afterwards was put
    // there by the load.
    RegCache().SetValue("username", "eve");
    RegCache().SetValue("password", "evepw");
    ASSERT_TRUE(store.LoadUserFromCache());
    EXPECT_TRUE(store.GetUser().IsValid());
    EXPECT_EQ(CacheValue(*store.GetCacheDb(), "username"), "eve");

    // The account is forgotten before saving, so that the registry value checked next is one the
    // save wrote from the user still in memory.
    testing_state::ForgetAccount();
    ASSERT_TRUE(store.SaveUserToCache());
    EXPECT_EQ(RegistryValue("username"), "eve");
}

TEST_F(DataManagerTest, GroupsAreReplacedOnlyWhenTheirNumberChanges)
{
    std::vector<ServerGroupA> empty;
    store.SetServerList(empty);
    EXPECT_FALSE(store.GetServerList().IsValid());  // 0 groups equals 0 groups

    std::vector<ServerGroupA> first = {Group("a", "127.0.0.1", "http://127.0.0.1/img/a-1.png"),
                                       Group("b", "127.0.0.2"), Group("c", "127.0.0.3")};
    store.SetServerList(first);
    ASSERT_TRUE(store.MarkServerPingQueued("b", "127.0.0.2"));
    // The round trip of 33 serves as a marker: finding it again later proves that the original
    // groups were kept, results included.
    ASSERT_TRUE(store.StoreServerPing("b", "127.0.0.2", true, 33));

    // Three groups again, with other ids and hosts. Since only the number is compared, the store
    // keeps a, b and c.
    std::vector<ServerGroupA> sameCount = {Group("x", "127.0.1.1", "http://127.0.0.1/x.png"),
                                           Group("y", "127.0.1.2"), Group("z", "127.0.1.3")};
    store.SetServerList(sameCount);
    // The caller's groups still receive their image paths.
    const std::string downloads = store.GetPathStore().GetTempCacheDir();
    EXPECT_EQ(sameCount[0].GetImagePath(), downloads + "http___127.0.0.1_x.png");
    EXPECT_EQ(sameCount[0].GetImageTempPath(), downloads + "temp_http___127.0.0.1_x.png");

    ServerList stored = store.GetServerList();
    ASSERT_EQ(stored.GetGroupCount(), 3);
    EXPECT_EQ(stored.GetGroupsRef()[0].GetGroupId(), "a");
    // In the file name the colon, slashes and hyphen of the URL each become an underscore, while
    // dots stay: "/img/a-1.png" ends up as "_img_a_1.png".
    EXPECT_EQ(stored.GetGroupsRef()[0].GetImagePath(), downloads + "http___127.0.0.1_img_a_1.png");
    EXPECT_EQ(stored.GetGroupsRef()[1].GetServerRef().GetRoundTrip(), 33);

    std::vector<ServerGroupA> fourGroups = {Group("p", "127.0.2.1"), Group("q", "127.0.2.2"),
                                            Group("r", "127.0.2.3"), Group("s", "127.0.2.4")};
    store.SetServerList(fourGroups);
    // The earlier list is a snapshot and has to be fetched again to show the four groups.
    stored = store.GetServerList();
    ASSERT_EQ(stored.GetGroupCount(), 4);
    EXPECT_EQ(stored.GetGroupsRef()[3].GetGroupId(), "s");
    EXPECT_TRUE(stored.IsValid());
    EXPECT_TRUE(stored.IsUpdated());
}

TEST_F(DataManagerTest, PingResultsFindTheServerByGroupAndHost)
{
    std::vector<ServerGroupA> groups = {Group("a", "127.0.0.1"), Group("b", "127.0.0.2")};
    store.SetServerList(groups);

    EXPECT_TRUE(store.MarkServerPingQueued("a", "127.0.0.1"));
    EXPECT_FALSE(store.MarkServerPingQueued("a", "127.0.0.1"));  // already pending
    EXPECT_TRUE(store.GetServerList().GetGroupsRef()[0].GetServerRef().IsQueued());

    EXPECT_TRUE(store.StoreServerPing("a", "127.0.0.1", true, 12));
    EXPECT_TRUE(store.StoreServerPing("a", "127.0.0.1", false, 999));  // a failure keeps the round trip
    // The copy is kept in a local because the reference below points into it.
    const ServerList list = store.GetServerList();
    const SServer& a = list.GetGroupsRef()[0].GetServerRef();
    EXPECT_EQ(a.GetRoundTrip(), 12);
    EXPECT_TRUE(a.IsFailed());
    // A result ends the pending state even when the ping failed.
    EXPECT_FALSE(a.IsQueued());

    // A ping of a server that a later answer replaced goes nowhere.
    EXPECT_FALSE(store.StoreServerPing("a", "127.0.0.9", true, 5));
    // The host exists here but the group does not; both have to match.
    EXPECT_FALSE(store.StoreServerPing("gone", "127.0.0.1", true, 5));
    EXPECT_TRUE(store.MarkServerPingQueued("b", "127.0.0.2"));
    // Clearing takes back the pending mark without recording a result.
    EXPECT_TRUE(store.ClearServerPingQueued("b", "127.0.0.2"));
    EXPECT_FALSE(store.GetServerList().GetGroupsRef()[1].GetServerRef().IsQueued());

    store.SetServerImagesChecked();
    EXPECT_TRUE(store.GetServerList().AreImagesChecked());
}

TEST_F(DataManagerTest, NamesAreFilledByTheSecondListAndOnlyOnce)
{
    store.SetBuyRecords({Purchase("o1", "m"), Purchase("o2", "unknown")});
    EXPECT_EQ(Names(store.GetBuyRecordList()), (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(store.GetBuyRecordList().AreNamesResolved());

    store.SetServiceList({Package("m", "Month"), Package("y", "Year")});
    // A service id without a match leaves the name empty, yet the records as a whole count as
    // resolved.
    EXPECT_EQ(Names(store.GetBuyRecordList()), (std::vector<std::string>{"Month", ""}));
    EXPECT_TRUE(store.GetBuyRecordList().AreNamesResolved());

    // A later service list does not revisit the records.
    store.SetServiceList({Package("unknown", "Found late"), Package("m", "Renamed")});
    EXPECT_EQ(Names(store.GetBuyRecordList()), (std::vector<std::string>{"Month", ""}));

    // New records are resolved against the list already there.
    store.SetBuyRecords({Purchase("o3", "unknown"), Purchase("o4", "y")});
    // The second service list replaced the first instead of adding to it: "unknown" is now found,
    // while "y" was only in the old list and stays empty.
    EXPECT_EQ(Names(store.GetBuyRecordList()), (std::vector<std::string>{"Found late", ""}));

    store.ClearBuyRecords();
    EXPECT_TRUE(store.GetBuyRecordList().GetRecords().empty());
}

TEST_F(DataManagerTest, NoticeDismissalSurvivesOnlyTheSameNotice)
{
    Notice notice;
    notice.SetPopup(1);
    notice.SetContent("maintenance");
    notice.SetEndDateTime("2030-01-01 00:00:00");
    store.SetNotice(notice);
    store.SetNoticeDismissed(true);

    // The same content and end date arrive with dismissal off and another popup value. The stored
    // dismissal is carried over, the popup value is taken from the new notice.
    notice.SetPopup(0);
    notice.SetDismissed(false);
    store.SetNotice(notice);
    EXPECT_TRUE(store.GetNotice().IsDismissed());
    EXPECT_EQ(store.GetNotice().GetPopup(), 0);

    notice.SetEndDateTime("2030-01-02 00:00:00");
    store.SetNotice(notice);
    EXPECT_FALSE(store.GetNotice().IsDismissed());

    // Dismissed once more, because the changed date has just cleared the flag and the content
    // check would otherwise pass without proving anything.
    store.SetNoticeDismissed(true);
    notice.SetContent("maintenance!");
    store.SetNotice(notice);
    EXPECT_FALSE(store.GetNotice().IsDismissed());
    EXPECT_TRUE(store.GetNotice().IsValid());
}

TEST_F(DataManagerTest, DeviceCodeAndGroupIdGoThroughTheStore)
{
    store.LoadDeviceCodeFromCache();
    const std::string code = store.GetDeviceCode().GetCode();
    EXPECT_EQ(CacheValue(*store.GetCacheDb(), "devicecode"), code);

    // The group_id row exists from seeding, but until a group has been chosen the load reports
    // false.
    EXPECT_FALSE(store.LoadSelectGroupIdFromCache());
    store.SetSelectedGroupId("g1");
    EXPECT_EQ(store.GetSelectGroupId().GetGroupId(), "g1");
    EXPECT_EQ(CacheValue(*store.GetCacheDb(), "group_id"), "g1");
    // An empty id does not overwrite the row, so the last real choice remains for the next start.
    store.SetSelectedGroupId("");
    EXPECT_EQ(CacheValue(*store.GetCacheDb(), "group_id"), "g1");
}

}  // namespace
