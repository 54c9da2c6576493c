// The server-group choice over a real store: the VIP rules and what reaches the cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/server_selecter.h"
#include "tests/model/user_state.h"

namespace {

using testing_state::CacheValue;

// The availability argument sets the server's valid flag; the group is listed either way.
ServerGroupA Group(const std::string& id, const std::string& vip, bool available = true)
{
    ServerGroupA group;
    group.SetGroupId(id);
    group.SetVip(vip);
    SServer server;
    server.SetHost("127.0.0.1");
    server.SetValid(available);
    group.SetServer(server);
    return group;
}

// The store belongs to the base fixture, so it exists before the selecter takes its address.
// Choose goes through the store, which also writes the id to the cache; Cached reads that entry
// back and gives "<missing>" when there is none.
class ServerSelecterTest : public StoreTest {
protected:
    void Groups(std::vector<ServerGroupA> groups) { store.SetServerList(groups); }
    void Choose(const std::string& id) { store.SetSelectedGroupId(id); }
    std::string Chosen() { return store.GetSelectGroupId().GetGroupId(); }
    std::string Cached() { return CacheValue(*store.GetCacheDb(), "group_id"); }

    ServerSelecter selecter{&store};
};

TEST_F(ServerSelecterTest, NonVipUserIsMovedOffAVipOnlyGroup)
{
    Groups({Group("vip", "1"), Group("free", "0")});
    Choose("vip");
    // False although the choice moves from vip to free: the old choice was still in the list.
    // Select returns true in the tests below where the choice is missing from the list and a
    // replacement is found.
    EXPECT_FALSE(selecter.Select(false));
    EXPECT_EQ(Chosen(), "free");
    EXPECT_EQ(Cached(), "free");
}

TEST_F(ServerSelecterTest, VipUserKeepsAVipOnlyGroup)
{
    Groups({Group("vip", "1"), Group("free", "")});
    Choose("vip");
    EXPECT_FALSE(selecter.Select(true));
    EXPECT_EQ(Chosen(), "vip");
}

TEST_F(ServerSelecterTest, AListedChoiceStandsEvenWithoutAValidServer)
{
    Groups({Group("free", ""), Group("down", "", false)});
    Choose("down");
    // Being listed is enough to keep a choice. The invalid server is not looked at, so the usable
    // free group is not taken instead.
    EXPECT_FALSE(selecter.Select(false));
    EXPECT_EQ(Chosen(), "down");
}

TEST_F(ServerSelecterTest, WithoutAFreeGroupTheChoiceEmptiesButTheCacheKeepsTheOldId)
{
    Groups({Group("vip1", "1"), Group("vip2", "1")});
    Choose("vip2");
    EXPECT_FALSE(selecter.Select(false));
    // With both groups VIP-only there is nothing to move to. The choice in memory becomes empty,
    // but that empty id is not written to the cache.
    EXPECT_EQ(Chosen(), "");
    EXPECT_EQ(Cached(), "vip2");

    // The next start loads it again.
    SelectGroupId next(store.GetCacheDb());
    ASSERT_TRUE(next.LoadFromCache());
    EXPECT_EQ(next.GetGroupId(), "vip2");
}

TEST_F(ServerSelecterTest, AChoiceNoLongerListedIsReplaced)
{
    struct Case {
        bool isVip;
        std::string expected;
    } cases[] = {{true, "vip"}, {false, "free"}};
    for (const Case& c : cases) {
        // The order separates the two rules: down is skipped for both users, then a VIP user takes
        // vip as the first available group, while others pass over it and get free.
        Groups({Group("down", "", false), Group("vip", "1"), Group("free", "")});
        Choose("gone");
        EXPECT_TRUE(selecter.Select(c.isVip));
        EXPECT_EQ(Chosen(), c.expected);
        EXPECT_EQ(Cached(), c.expected);
        Groups({});  // a different count: the next list replaces this one
    }
}

TEST_F(ServerSelecterTest, NoChoiceYetTakesTheFirstSuitableGroup)
{
    Groups({Group("vip", "1"), Group("free", "11")});
    // The fresh store has no choice, which is handled like an unlisted one. "11" is not the VIP
    // mark, so that group qualifies.
    EXPECT_TRUE(selecter.Select(false));
    EXPECT_EQ(Chosen(), "free");
}

TEST_F(ServerSelecterTest, EnsureFreeGroupIgnoresUnknownIds)
{
    Groups({Group("vip", "1"), Group("free", "")});
    Choose("unknown");
    // True comes back both when the id is unknown and left alone and when vip is replaced by free,
    // so the result doesn't tell whether the choice changed.
    EXPECT_TRUE(selecter.EnsureFreeGroup());
    EXPECT_EQ(Chosen(), "unknown");
    Choose("vip");
    EXPECT_TRUE(selecter.EnsureFreeGroup());
    EXPECT_EQ(Chosen(), "free");
}

TEST_F(ServerSelecterTest, PickingARowCountsOnlyAvailableGroups)
{
    Groups({Group("a", ""), Group("down", "", false), Group("vip", "1")});
    Choose("a");
    // Written straight to the cache, past the store, so that any write by the selecter would show
    // by replacing the marker.
    Cache(store.GetCacheDb()).SetValue("group_id", "marker");

    EXPECT_FALSE(selecter.SelectAvailableAt(0));  // the row already chosen
    EXPECT_EQ(Cached(), "marker");                // nothing written
    EXPECT_FALSE(selecter.SelectAvailableAt(2));  // only two rows

    // Rows are a and vip, since down has no valid server; row 1 is thus the third group of the
    // list.
    EXPECT_TRUE(selecter.SelectAvailableAt(1));   // no VIP rule here
    EXPECT_EQ(Chosen(), "vip");
    EXPECT_EQ(Cached(), "vip");

    ServerGroupA current;
    ASSERT_TRUE(selecter.GetCurrentGroup(current));
    EXPECT_EQ(current.GetVip(), "1");
}

}  // namespace
