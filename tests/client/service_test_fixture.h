#pragma once
// A fresh service client over the real working folder, cache file and registry, bound to
// a hidden test window, talking to the development service over real HTTP.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "client/connection_events.h"
#include "client/messages.h"
#include "client/task_manager.h"
#include "foundation/reg_cache.h"
#include "model/configure.h"
#include "model/data_manager.h"
#include "model/path_creater.h"
#include "model/path_store.h"
#include "model/path_util.h"
#include "tests/client/devservice_control.h"
#include "tests/client/message_window.h"
#include "tests/client/capturing_handler.h"
#include "client/account_tasks.h"
#include "foundation/url_record.h"
#include "tests/support/url_config_reset.h"

// Stands in for the connection layer.
class FakeConnectionEvents : public IConnectionEvents {
public:
    void OnCheckPassed() override { ++passed; }
    void OnCheckFailed() override { ++failed; }
    void Disconnect() override { ++disconnects; }

    std::atomic<int> passed{0};
    std::atomic<int> failed{0};
    std::atomic<int> disconnects{0};
};

namespace client_state {

using ::ResetUrlConfig;

inline void ForgetAccount() {
    RegCache registry;
    registry.DeleteValue("username");
    registry.DeleteValue("password");
}

inline std::string RegistryValue(const char* name) {
    RegCache registry;
    std::string value;
    registry.GetValue(name, value);
    return value;
}

inline void DeleteWorkingCacheFile() {
    PathStore paths;
    PathCreater().CreatePaths(&paths);
    DeleteFilePath(paths.GetCacheDbPath());
}

}  // namespace client_state

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        devservice::Reset();
        client_state::ForgetAccount();
        client_state::ResetUrlConfig();
        client_state::DeleteWorkingCacheFile();
        ASSERT_TRUE(store.Init());
        manager = std::make_unique<TaskManager>(&store);
        manager->SetConnectionEvents(&connection);
        manager->target = window.handle();
        manager->PropagateTarget();
    }

    void TearDown() override {
        manager.reset();
        devservice::Reset();
        client_state::ForgetAccount();
        client_state::ResetUrlConfig();
    }

    // The service's base URL known, as after an accepted address-service answer.
    void UseServiceBase(const std::string& base = devservice::kBaseUrl) {
        UrlConfig config;
        config.loginUrl = base;
        ASSERT_TRUE(store.SetUrlConfig(config));
    }

    // Signs in as the service's main account and forgets the messages it caused.
    void SignIn(const std::string& account = "vexatest", const std::string& password = "vexa1234") {
        ASSERT_TRUE(manager->Login(account, password));
        ASSERT_TRUE(window.WaitFor(WM_LOGIN_RESULT));
        ASSERT_EQ(window.First(WM_LOGIN_RESULT).w, 1u) << window.First(WM_LOGIN_RESULT).result.GetMessage();
        window.Clear();
    }

    DataManager store;
    MessageWindow window;
    FakeConnectionEvents connection;
    std::unique_ptr<TaskManager> manager;
};
