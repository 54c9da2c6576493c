// Several threads on one store at once, as the running client has them: the agent link
// adding traffic, sign-in answers with changing group counts, the catalogue lists,
// pings writing back, and readers walking copies. Every reader checks that what it got
// is whole, and the counters end exactly at what was added.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/model/user_state.h"

namespace {

// Whether the given time has passed since construction.
class Deadline {
public:
    explicit Deadline(DWORD ms) : start(GetTickCount()), length(ms) {}
    bool Passed() const { return GetTickCount() - start >= length; }

private:
    DWORD start;
    DWORD length;
};

// A list of n groups whose ids all name n, so a torn list shows.
std::vector<ServerGroupA> Generation(int n)
{
    std::vector<ServerGroupA> groups;
    for (int i = 0; i < n; ++i) {
        ServerGroupA group;
        group.SetGroupId("g" + std::to_string(n) + "-" + std::to_string(i));
        SServer server;
        server.SetHost("127.0.0." + std::to_string(i + 1));
        server.SetValid(true);
        group.SetServer(server);
        groups.push_back(group);
    }
    return groups;
}

bool IsWhole(const ServerList& list)
{
    const int n = list.GetGroupCount();
    for (int i = 0; i < n; ++i) {
        const ServerGroupA& group = list.GetGroupsRef()[i];
        if (group.GetGroupId() != "g" + std::to_string(n) + "-" + std::to_string(i))
            return false;
        if (group.GetServerRef().GetHost() != "127.0.0." + std::to_string(i + 1))
            return false;
    }
    return true;
}

using DataStoreStressTest = StoreTest;

TEST_F(DataStoreStressTest, ConcurrentWritersAndReadersStayConsistent)
{
    Configure::GetInstance()->GetUrlConfig()->SetTrafficMultipleText("1");
    User answer;
    answer.SetUserName("stress");
    answer.SetPassword("pw");
    answer.SetLimitExpiration("0");
    answer.SetAvailable(int64_t{1} << 40);
    ASSERT_TRUE(store.SetUser(answer));

    const Deadline end(1000);
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;

    // The agent link: every report counts, since traffic is always left.
    constexpr int kTrafficThreads = 2;
    int64_t addedSent[kTrafficThreads] = {};
    int64_t addedReceived[kTrafficThreads] = {};
    for (int t = 0; t < kTrafficThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int64_t i = 1; !end.Passed(); ++i) {
                const int64_t sent = i % 1000 + 1;
                if (!store.AddTraffic(sent, 2 * sent)) {
                    ++faults;
                    continue;
                }
                addedSent[t] += sent;
                addedReceived[t] += 2 * sent;
            }
        });
    }

    // Sign-in and account answers: the user copied in, group lists of changing length.
    threads.emplace_back([&] {
        for (int i = 0; !end.Passed(); ++i) {
            User again = answer;
            again.SetAvailable((int64_t{1} << 40) + i);
            again.SetPlanName("plan" + std::to_string(i));
            store.SetUser(again);
            std::vector<ServerGroupA> groups = Generation(1 + i % 4);
            store.SetServerList(groups);
            store.SetConnectionAccounting(std::to_string(i), i);
            store.SetAvailableTraffic((int64_t{1} << 40) - i);
        }
    });

    // The catalogue lists, which resolve names under both list locks.
    threads.emplace_back([&] {
        for (int i = 0; !end.Passed(); ++i) {
            Service service;
            service.SetSrvId("s");
            service.SetSrvName("name" + std::to_string(i));
            store.SetServiceList({service});
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; !end.Passed(); ++i) {
            BuyRecord record;
            record.SetOrderNumber(std::to_string(i));
            record.SetServiceId("s");
            store.SetBuyRecords({record, record});
        }
    });

    // Pings: queued, then written back by group and host into whatever list is stored.
    threads.emplace_back([&] {
        for (int i = 0; !end.Passed(); ++i) {
            const ServerList list = store.GetServerList();
            for (const ServerGroupA& group : list.GetGroupsRef()) {
                const std::string host = group.GetServerRef().GetHost();
                store.MarkServerPingQueued(group.GetGroupId(), host);
                store.StoreServerPing(group.GetGroupId(), host, i % 3 != 0, i);
            }
        }
    });

    // Readers: the windows and the facade.
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            int64_t lastSent = 0;
            while (!end.Passed()) {
                if (!IsWhole(store.GetServerList()))
                    ++faults;
                const User user = store.GetUser();
                // Both counters move under one lock: a copy always holds a pair.
                if (user.GetUsedReceived() != 2 * user.GetUsedSent() || user.GetUsedSent() < lastSent)
                    ++faults;
                lastSent = user.GetUsedSent();
                const BuyRecordList records = store.GetBuyRecordList();
                for (const BuyRecord& record : records.GetRecords()) {
                    if (records.AreNamesResolved() && record.GetServiceName().empty())
                        ++faults;
                }
                store.GetNotice();
                store.GetSelectGroupId();
            }
        });
    }

    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(faults.load(), 0);
    int64_t sent = 0;
    int64_t received = 0;
    for (int t = 0; t < kTrafficThreads; ++t) {
        sent += addedSent[t];
        received += addedReceived[t];
    }
    const User user = store.GetUser();
    EXPECT_GT(sent, 0);
    EXPECT_EQ(user.GetUsedSent(), sent);
    EXPECT_EQ(user.GetUsedReceived(), received);
    EXPECT_TRUE(IsWhole(store.GetServerList()));
}

}  // namespace
