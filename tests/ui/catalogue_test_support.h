/*
 * Gives window tests a data store over the working folder and a task manager that records requests
 * without carrying them out. Tests derive from the fixture, whose store is initialised before each
 * test body runs, and afterwards read the counters and the bought ids to see what was asked for.
 */
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "client/vpn_task_manager.h"
#include "model/data_manager.h"

// Records the requests a window starts; starts none.
class RecordingTasks : public IVpnTaskManager {
public:
    bool GetUrl() override { return false; }
    bool RegisterDevice(const std::string&) override { return false; }
    bool ChangePassword(const std::string&, const std::string&) override { return false; }
    bool Login(const std::string&, const std::string&) override { return false; }
    bool RefreshLogin() override { return false; }
    // True reports the request as started, yet no result follows; a test that needs one has to
    // supply it.
    bool GetNotice() override { ++noticeRequests; return true; }
    bool GetServiceList() override { return false; }
    bool GetBuyRecords() override { ++recordRequests; return true; }
    bool BuyService(const std::string& id) override { bought.push_back(id); return true; }
    bool NotifyConnect(const std::string&) override { return false; }
    bool NotifyDisconnect() override { return false; }
    bool UpdateTraffic() override { return false; }
    bool CheckUser() override { return false; }

    int noticeRequests = 0;
    int recordRequests = 0;
    std::vector<std::string> bought;
};

// A real data store in the prefix's working folder, and the recorded requests.
class StoreFixture : public ::testing::Test {
protected:
    // A fatal failure here skips the test body.
    void SetUp() override { ASSERT_TRUE(store.Init()); }

    DataManager store;
    RecordingTasks tasks;
};

inline std::wstring TextOf(HWND control) {
    // Holds 511 characters and the terminating null; longer text is cut.
    wchar_t text[512] = {};
    GetWindowTextW(control, text, 512);
    return text;
}

inline RECT RectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}
