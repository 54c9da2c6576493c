// The server, catalogue, notice and error records: values that copy whole and the
// lookups the group choice and the windows rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/buy_record_list.h"
#include "model/error_info.h"
#include "model/notice.h"
#include "model/server_list.h"
#include "model/service_list.h"

namespace {

// Availability goes into the valid flag of the group's server, not of the group itself, and every
// server gets the same host, so tests tell groups apart by id or name.
ServerGroupA MakeGroup(const std::string& id, bool available, const std::string& vip = "")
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

ServerList MakeList(const std::vector<ServerGroupA>& groups)
{
    ServerList list;
    list.SetGroups(groups);
    return list;
}

TEST(ServerListTest, AvailableRowsSkipGroupsWithoutAValidServer)
{
    // B has no valid server and takes no row, so row 1 is C although C sits at index 2 of the
    // stored list.
    const ServerList list = MakeList({MakeGroup("A", true), MakeGroup("B", false), MakeGroup("C", true)});
    ServerGroupA out;
    ASSERT_TRUE(list.GetAvailableGroupAt(0, out));
    EXPECT_EQ(out.GetGroupId(), "A");
    ASSERT_TRUE(list.GetAvailableGroupAt(1, out));
    EXPECT_EQ(out.GetGroupId(), "C");

    // A marker in the output shows that a failed lookup leaves the caller's object as it was.
    out.SetGroupId("untouched");
    EXPECT_FALSE(list.GetAvailableGroupAt(2, out));  // below the group count, but only two rows
    EXPECT_FALSE(list.GetAvailableGroupAt(3, out));
    EXPECT_EQ(out.GetGroupId(), "untouched");

    const std::vector<ServerGroupA> rows = list.GetAvailableGroups();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].GetGroupId(), "C");
}

TEST(ServerListTest, FirstFreeGroupSkipsVipOnlyAndUnavailableGroups)
{
    // Only the exact text "1" makes a group VIP-only: "", "0" and "11" all count as free. The
    // search keeps list order and needs a valid server too, so in the second case x fails on its
    // server, v on its VIP mark, and f is taken.
    struct Case {
        std::vector<ServerGroupA> groups;
        bool found;
        std::string id;
    } cases[] = {
        {{MakeGroup("v1", true, "1"), MakeGroup("v2", true, "1"), MakeGroup("f", true, "")}, true, "f"},
        {{MakeGroup("x", false, "0"), MakeGroup("v", true, "1"), MakeGroup("f", true, "11")}, true, "f"},
        {{MakeGroup("z", true, "0"), MakeGroup("f", true, "")}, true, "z"},
        {{MakeGroup("v1", true, "1"), MakeGroup("v2", true, "1")}, false, "untouched"},
        {{MakeGroup("free-but-unavailable", false, "")}, false, "untouched"},
        {{}, false, "untouched"},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        // The marker is set anew for each case, so an id left from an earlier round can't pass for
        // a result. Where no group fits, the call returns false and the marker must survive.
        EXPECT_EQ(MakeList(c.groups).GetFirstFreeGroupId(out), c.found);
        EXPECT_EQ(out, c.id);
    }
}

TEST(ServerListTest, FirstAvailableGroupIgnoresVip)
{
    std::string out = "untouched";
    // x drops out for its invalid server and v is taken despite its VIP mark; GetFirstFreeGroupId
    // would find nothing in this same list.
    EXPECT_TRUE(MakeList({MakeGroup("x", false), MakeGroup("v", true, "1")}).GetFirstAvailableGroupId(out));
    EXPECT_EQ(out, "v");
    out = "untouched";
    EXPECT_FALSE(MakeList({MakeGroup("x", false)}).GetFirstAvailableGroupId(out));
    EXPECT_EQ(out, "untouched");
}

TEST(ServerListTest, FindGroupTakesTheFirstMatchEvenWithoutAValidServer)
{
    // Both groups share the id G, and the one without a valid server comes first. Getting "first"
    // back shows that lookup by id neither checks availability nor prefers a usable duplicate,
    // unlike the row lookups.
    ServerGroupA first = MakeGroup("G", false);
    first.SetGroupName("first");
    ServerGroupA second = MakeGroup("G", true);
    second.SetGroupName("second");
    const ServerList list = MakeList({MakeGroup("A", true), first, second});

    ServerGroupA out;
    ASSERT_TRUE(list.FindGroup("G", out));
    EXPECT_EQ(out.GetGroupName(), "first");
    out.SetGroupName("untouched");
    // Ids compare case-sensitively: "g" does not find "G", and the output stays as it was.
    EXPECT_FALSE(list.FindGroup("g", out));
    EXPECT_EQ(out.GetGroupName(), "untouched");
}

TEST(ServerGroupTest, CopyingAGroupCopiesItsServerWithPingState)
{
    ServerGroupA group = MakeGroup("A", true, "1");
    group.SetImagePath("C:\\a.png");
    // This is a reference into the group, so the writes below change the group's own server and
    // must show up in a copy of the group made afterwards.
    SServer& server = group.GetServerRef();
    server.roundTripMs = 42;
    server.failed = true;
    server.SetQueued(true);
    server.SetPorts("8388");
    server.SetUpdated(true);

    const ServerGroupA copy = group;
    const SServer& copied = copy.GetServerRef();
    EXPECT_EQ(copied.GetRoundTrip(), 42);
    EXPECT_TRUE(copied.IsFailed());
    EXPECT_TRUE(copied.IsQueued());
    EXPECT_TRUE(copied.IsValid());
    EXPECT_TRUE(copied.IsUpdated());
    EXPECT_EQ(copied.GetPorts(), "8388");
    EXPECT_EQ(copied.GetHost(), "127.0.0.1");
    EXPECT_EQ(copy.GetImagePath(), "C:\\a.png");
    EXPECT_EQ(copy.GetVip(), "1");

    // A copy is its own value.
    server.roundTripMs = 7;
    EXPECT_EQ(copied.GetRoundTrip(), 42);
}

TEST(ServiceListTest, FindNameByIdIsExact)
{
    // Two services share one id. The name lookup stops at the first, while the second is still
    // reachable by position.
    Service a;
    a.SetSrvId("pkg1");
    a.SetSrvName("Month");
    Service b;
    b.SetSrvId("pkg1");
    b.SetSrvName("Duplicate");
    ServiceList list;
    list.SetServices({a, b});

    EXPECT_EQ(list.FindNameById("pkg1"), "Month");
    // No trimming or case folding takes place, and an id that isn't found gives an empty name
    // rather than an error. Callers can't tell that apart from a service whose name is empty.
    EXPECT_EQ(list.FindNameById("PKG1"), "");
    EXPECT_EQ(list.FindNameById("pkg1 "), "");
    EXPECT_EQ(list.FindNameById(""), "");

    Service out;
    out.SetSrvName("untouched");
    // Index 2 equals the number of services, the first position past the end: the call returns
    // false and leaves the output alone.
    EXPECT_FALSE(list.GetServiceAt(2, out));
    EXPECT_EQ(out.GetSrvName(), "untouched");
    ASSERT_TRUE(list.GetServiceAt(1, out));
    EXPECT_EQ(out.GetSrvName(), "Duplicate");
}

TEST(BuyRecordListTest, CopyFromClearsNamesResolvedAndKeepsOrder)
{
    BuyRecord r1;
    r1.SetOrderNumber("o1");
    BuyRecord r2;
    r2.SetOrderNumber("o2");
    BuyRecordList source;
    source.SetRecords({r1, r2});
    source.SetNamesResolved(true);

    BuyRecordList target;
    // The flag is true on both sides before the copy, so false afterwards can only mean that
    // CopyFrom clears it. Copied records therefore count as unresolved until someone sets the flag
    // again.
    target.SetNamesResolved(true);
    ASSERT_TRUE(target.CopyFrom(&source));
    EXPECT_FALSE(target.AreNamesResolved());
    ASSERT_EQ(target.GetRecords().size(), 2u);
    EXPECT_EQ(target.GetRecords()[1].GetOrderNumber(), "o2");
    EXPECT_FALSE(target.CopyFrom(nullptr));

    // SetRecords leaves the flag alone.
    target.SetNamesResolved(true);
    target.SetRecords({});
    EXPECT_TRUE(target.AreNamesResolved());
}

TEST(BuyRecordTest, CopyFromCopiesTextsButNotFlags)
{
    // Only the texts travel. The source is marked valid and the target still isn't, so a caller
    // that needs the flag has to set it after copying.
    BuyRecord source;
    source.SetOrderNumber("o");
    source.SetServiceId("s");
    source.SetServiceName("n");
    source.SetPrice("9.9");
    source.SetAddTime("a");
    source.SetPayTime("p");
    source.SetValid(true);
    BuyRecord target;
    ASSERT_TRUE(target.CopyFrom(&source));
    EXPECT_EQ(target.GetServiceName(), "n");
    EXPECT_EQ(target.GetPayTime(), "p");
    EXPECT_FALSE(target.IsValid());
}

TEST(ErrorInfoTest, CopyFromTakesTheSourcesMessage)
{
    ErrorInfo source;
    source.SetCode(28);
    source.SetMessage("timeout");
    source.SetKind(ErrorKindCheckUser);
    source.SetSuccess(true);

    ErrorInfo stored;
    ASSERT_TRUE(stored.CopyFrom(&source));
    // The message moves instead of being copied: CopyFrom empties it in the source, while code,
    // kind and success arrive in the target. Read the source's message before handing the object
    // over.
    EXPECT_EQ(source.GetMessage(), "");
    EXPECT_EQ(stored.GetCode(), 28);
    EXPECT_EQ(stored.GetKind(), ErrorKindCheckUser);
    EXPECT_TRUE(stored.IsSuccess());

    // TakeMessage hands the text out once and clears it, so the second call gets an empty string.
    EXPECT_EQ(stored.TakeMessage(), "timeout");
    EXPECT_EQ(stored.TakeMessage(), "");
    EXPECT_FALSE(stored.CopyFrom(nullptr));
}

TEST(NoticeTest, CopyFromKeepsDismissedAndFlags)
{
    Notice source;
    source.SetPopup(1);
    source.SetContent("hello");
    source.SetEndDateTime("2030-01-01 00:00:00");
    // The two sides start with opposite dismissed states, so true after the copy proves that the
    // target kept its own. New content alone doesn't bring a dismissed notice back; the state has
    // to be reset separately.
    source.SetDismissed(false);

    Notice stored;
    stored.SetDismissed(true);
    ASSERT_TRUE(stored.CopyFrom(&source));
    EXPECT_TRUE(stored.IsDismissed());
    EXPECT_FALSE(stored.IsValid());
    EXPECT_EQ(stored.GetPopup(), 1);
    EXPECT_EQ(stored.GetContent(), "hello");
    EXPECT_FALSE(stored.CopyFrom(nullptr));
}

}  // namespace
