// Address service, service packages, purchase records, notice and image downloads against
// the development service.
#include <gtest/gtest.h>

#include "model/service_list.h"
#include "tests/client/pool_runners_held.h"
#include "tests/client/service_test_fixture.h"

namespace {

using CatalogueTest = ServiceTest;

TEST_F(CatalogueTest, TwoAddressAnswersGiveOneReadyAndOnePackageRequest) {
    ASSERT_TRUE(manager->GetUrl());
    ASSERT_TRUE(window.WaitFor(WM_URLCONFIG_READY));
    // The ready message needs only one answer, so both logs are checked to show that both requests
    // went out.
    ASSERT_EQ(devservice::WaitForLog("address", 1).size(), 1u);
    ASSERT_EQ(devservice::WaitForLog("address_backup", 1).size(), 1u);
    ASSERT_TRUE(window.WaitFor(WM_SERVICE_LIST_UPDATED));
    // Pumping on for half a second gives a second ready message or package request time to show,
    // so the counts below mean one in all and not one so far.
    window.PumpFor(500);
    EXPECT_EQ(window.Count(WM_URLCONFIG_READY), 1u);
    EXPECT_EQ(window.Count(WM_SERVICE_LIST_UPDATED), 1u);
    EXPECT_EQ(devservice::Log("service").size(), 1u);
    // The service list follows the base URL's slash with its own.
    EXPECT_EQ(devservice::Log("service")[0]["target"].AsText(), "//service.php");
    EXPECT_EQ(devservice::Param(devservice::Log("address")[0], "params", "appid"), "vexa_win10_store");
    EXPECT_EQ(devservice::Param(devservice::Log("address")[0], "params", "version"), "1.15");

    const UrlConfig& config = *Configure::GetInstance()->GetUrlConfig();
    EXPECT_EQ(config.GetLoginUrl(), devservice::kBaseUrl);
    EXPECT_EQ(config.GetHomepage(), std::string(devservice::kBaseUrl) + "home.html");
    EXPECT_FLOAT_EQ(config.GetTrafficMultiple(), 1.0f);
    ServiceList services = store.GetServiceList();
    ASSERT_EQ(services.GetServices().size(), 3u);
    EXPECT_EQ(services.GetServices()[0].GetSrvName(), "月付套餐");
    EXPECT_EQ(services.GetServices()[1].GetUnitPrice(), "300");
}

TEST_F(CatalogueTest, TrafficMultipleAndFieldsThatDoNotDecipher) {
    struct Case {
        std::string switches;
        float multiple;
    } cases[] = {
        {"multiple=-2", 1.0f},
        {"multiple=1.5", 1.5f},
        {"multiple=100", 100.0f},
        // Not a sane multiple: the default.
        {"multiple=inf", 1.0f},
        {"multiple=nan", 1.0f},
        {"multiple=1e39", 1.0f},
        {"multiple=101", 1.0f},
        {"body.address=" + devservice::UrlEncode(R"({"docurl":"zz","windownver":"2.0","homeurl":"0123456789abcde"})") +
             "&body.address_backup=" +
             devservice::UrlEncode(R"({"docurl":"zz","windownver":"2.0","homeurl":"0123456789abcde"})"),
         0.0f},
    };
    for (const Case& c : cases) {
        // A full reset empties the log too, so the waits for one logged request at the end of the
        // round count this case's requests alone.
        devservice::Reset();
        ASSERT_TRUE(devservice::Set(c.switches)) << c.switches;
        client_state::ResetUrlConfig();
        window.Clear();
        manager->GetUrl();
        ASSERT_TRUE(window.WaitFor(WM_URLCONFIG_READY)) << c.switches;
        const UrlConfig& config = *Configure::GetInstance()->GetUrlConfig();
        EXPECT_FLOAT_EQ(config.GetTrafficMultiple(), c.multiple) << c.switches;
        // Only the last case expects 0, as its body names no multiple, so the value also marks the
        // answer with the bad fields. "zz" is no hex and "0123456789abcde" has an odd 15 digits:
        // both URLs must read empty, while the version beside them still arrives.
        if (c.multiple == 0.0f) {
            EXPECT_EQ(config.GetLoginUrl(), "");
            EXPECT_EQ(config.GetHomepage(), "");
            EXPECT_EQ(config.GetDownVersion(), "2.0");  // sent plain
        }
        // The ready message may come from either answer. Waiting for both requests and then
        // pumping keeps the slower one from spilling into the next case, where it could satisfy
        // that case's wait with the wrong multiple.
        ASSERT_EQ(devservice::WaitForLog("address_backup", 1).size(), 1u);
        ASSERT_EQ(devservice::WaitForLog("address", 1).size(), 1u);
        window.PumpFor(300);
    }
}

TEST_F(CatalogueTest, FailedAddressRequestsAreReported) {
    ASSERT_TRUE(devservice::Set("mode.address=drop&mode.address_backup=drop"));
    manager->GetUrl();
    // Both requests are dropped and each reports its own failure, hence two messages.
    ASSERT_TRUE(window.WaitForCount(WM_URLCONFIG_FAILED, 2));
    window.PumpFor(200);
    EXPECT_EQ(window.Count(WM_URLCONFIG_READY), 0u);
    // No window shows a text of the address service: none travels with the failure.
    EXPECT_EQ(window.First(WM_URLCONFIG_FAILED).l, 0);
}

// The second address service is there for a first one that takes the request and never
// answers: the two requests run side by side, so its answer is read at once, every time,
// not after the first gives up (about 3 s). The silent one then fails on its own. Every
// other run the pool's workers take nothing until both requests are posted, as workers
// slow to wake would.
TEST_F(CatalogueTest, SilentFirstAddressServiceDoesNotDelayTheSecond) {
    ASSERT_TRUE(devservice::Set("delay.address=60"));
    for (int run = 0; run < 4; ++run) {
        // Runs 1 and 3 are the held ones.
        const bool held = run % 2 == 1;
        client_state::ResetUrlConfig();
        window.Clear();
        const DWORD start = GetTickCount();
        if (held) HoldPoolRunners(true);
        manager->GetUrl();
        // The workers are let go only after GetUrl has returned, so both requests are queued by
        // then and GetUrl itself must not wait for a worker.
        if (held) HoldPoolRunners(false);
        ASSERT_TRUE(window.WaitFor(WM_URLCONFIG_READY, 1000)) << "run " << run;
        // The wait above starts its own clock after GetUrl. This one started before it, so time
        // spent posting the requests counts against the second as well.
        EXPECT_LT(GetTickCount() - start, 1000u) << "run " << run;
        EXPECT_EQ(Configure::GetInstance()->GetUrlConfig()->GetLoginUrl(), devservice::kBaseUrl);
        // Waiting for the silent request to fail also ends it within its own run; otherwise its
        // failure could arrive in the next run and be counted there.
        ASSERT_TRUE(window.WaitFor(WM_URLCONFIG_FAILED, 8000)) << "run " << run;
        EXPECT_EQ(window.Count(WM_URLCONFIG_READY), 1u);
    }
}

TEST_F(CatalogueTest, FailedPackageRequestIsRepeatedABoundedNumberOfTimes) {
    UseServiceBase();
    ASSERT_TRUE(devservice::Set("mode.service=drop"));
    manager->GetServiceList();
    // Four requests are the first one and three repeats. The wait returns early once the fourth is
    // logged, so it can't show by itself that no fifth follows.
    EXPECT_EQ(devservice::WaitForLog("service", 4, 0, 12000).size(), 4u);
    // The log is read again after three quiet seconds: a further repeat in that time would make it
    // five.
    Sleep(3000);
    EXPECT_EQ(devservice::Log("service").size(), 4u);
    window.PumpFor(100);
    EXPECT_EQ(window.Count(WM_SERVICE_LIST_UPDATED), 0u);
}

TEST_F(CatalogueTest, PurchaseRecords) {
    UseServiceBase();
    SignIn();
    ASSERT_TRUE(manager->GetBuyRecords());
    ASSERT_TRUE(window.WaitFor(WM_BUY_RECORDS_UPDATED));
    BuyRecordList records = store.GetBuyRecordList();
    ASSERT_EQ(records.GetRecords().size(), 2u);
    EXPECT_EQ(records.GetRecords()[0].GetOrderNumber(), "VX20240102100000001");
    EXPECT_EQ(records.GetRecords()[1].GetPrice(), "300");

    // An answer without records is still an answer: it replaces the two stored records with an
    // empty list and posts the update, unlike the failure further down.
    ASSERT_TRUE(devservice::Set("body.payhistory=" + devservice::UrlEncode("{}")));
    window.Clear();
    manager->GetBuyRecords();
    ASSERT_TRUE(window.WaitFor(WM_BUY_RECORDS_UPDATED));
    EXPECT_TRUE(store.GetBuyRecordList().GetRecords().empty());

    // A failure changes nothing and says nothing.
    devservice::ResetSwitches();
    ASSERT_TRUE(devservice::Set("mode.payhistory=drop"));
    window.Clear();
    // The log already holds the purchase requests made above. Counting from the next number makes
    // the wait below see only the one that is dropped.
    const int since = devservice::NextSeq();
    manager->GetBuyRecords();
    ASSERT_EQ(devservice::WaitForLog("payhistory", 1, since).size(), 1u);
    // A logged request shows that the service received it, not that the client has dealt with the
    // failure, so the window is given time to receive a message that should not come.
    window.PumpFor(400);
    EXPECT_TRUE(window.Ids().empty());
}

TEST_F(CatalogueTest, Notice) {
    ASSERT_TRUE(manager->GetNotice());
    ASSERT_TRUE(window.WaitFor(WM_NOTICE_UPDATED));
    Notice notice = store.GetNotice();
    EXPECT_EQ(notice.GetContent(), "歡迎使用Vexa加速器，本通知來自開發服務。");
    EXPECT_EQ(notice.GetPopup(), 1);
    EXPECT_EQ(devservice::Param(devservice::Log("notice")[0], "params", "appid"), "vexa_win10_store");

    // With the end time emptied the notice still arrives and is announced, but its popup value
    // falls from 1 to 0.
    ASSERT_TRUE(devservice::Set("notice_enddatetime="));
    window.Clear();
    manager->GetNotice();
    ASSERT_TRUE(window.WaitFor(WM_NOTICE_UPDATED));
    EXPECT_EQ(store.GetNotice().GetPopup(), 0);
}

TEST_F(CatalogueTest, ImageDownloadMovesIntoPlaceOrLeavesNothing) {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends its path with a backslash, so the name is appended directly.
    const std::string finalPath = std::string(folder) + "vexa-test-group1.png";
    const std::string tempPath = finalPath + ".part";
    // A file left by an earlier run would end the polling below at once and pass for a finished
    // download.
    DeleteFileA(finalPath.c_str());
    DeleteFileA(tempPath.c_str());

    const std::string images = std::string(devservice::kBaseUrl).append("images/");
    manager->DownloadFile(images + "group1.png", finalPath, tempPath);
    // The download posts no message to wait for, so the file itself is polled, for about 5 s at
    // most (200 times 25 ms).
    for (int i = 0; i < 200 && GetFileAttributesA(finalPath.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(25);
    EXPECT_NE(GetFileAttributesA(finalPath.c_str()), INVALID_FILE_ATTRIBUTES);
    // Looked at as soon as the final name exists: a move takes the temporary name away in the same
    // step, while a copy followed by a delete could still show it here.
    EXPECT_EQ(GetFileAttributesA(tempPath.c_str()), INVALID_FILE_ATTRIBUTES);
    // Removed so that a file found after the failed download could only have come from that
    // download.
    DeleteFileA(finalPath.c_str());

    const int since = devservice::NextSeq();
    manager->DownloadFile(images + "missing.png", finalPath, tempPath);
    ASSERT_EQ(devservice::WaitForLog("image", 1, since).size(), 1u);
    // The failure leaves no sign to wait for. The pause lets the client handle the answer and
    // remove its temporary file before both names are checked.
    Sleep(500);
    EXPECT_EQ(GetFileAttributesA(finalPath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(tempPath.c_str()), INVALID_FILE_ATTRIBUTES);
    window.PumpFor(50);
    EXPECT_TRUE(window.Ids().empty());
}

}  // namespace
