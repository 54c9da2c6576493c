// The user's own proxy settings, kept aside while ours is on and put back byte for byte:
// every per-connection option WinInet knows, the registry values behind them and the LAN
// connection's whole record (where Windows keeps automatic detection). Under Wine the
// per-connection options keep only the switch and the server, so the registry shows the
// rest.
#include <gtest/gtest.h>

#include "connection/sys_proxy_setting.h"
#include "connection/user_proxy.h"
#include "foundation/reg_cache.h"
#include "foundation/registry.h"
#include "model/configure.h"
#include "tests/support/user_proxy_fixture.h"

namespace {

using namespace user_proxy_fixture;

constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kConnections[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// A user with automatic detection and a configuration script, as Windows records them.
void SetAutomaticConfiguration() {
    SetUsersOwnProxy();
    Registry registry;
    ASSERT_TRUE(registry.SetRaw(kInternetSettings, "AutoConfigURL", "http://127.0.0.9/proxy.pac", REG_SZ));
    ASSERT_TRUE(registry.CreateKey(kConnections));
    // A connection record: version, counter, flags (direct | script | detect) and more.
    const std::string record("\x46\x00\x00\x00\x07\x00\x00\x00\x0d\x00\x00\x00\x00\x00\x00\x00\xff\x01", 18);
    ASSERT_TRUE(registry.SetRaw(kConnections, "DefaultConnectionSettings", record, REG_BINARY));
    ASSERT_TRUE(registry.SetRaw(kConnections, "SavedLegacySettings", record + "legacy", REG_BINARY));
}

std::string Value(const char* key, const char* name) {
    std::string data;
    DWORD type = 0;
    if (!Registry().GetRaw(key, name, data, type)) return "<absent>";
    return std::to_string(type) + ":" + data;
}

class UserProxyTest : public ::testing::Test {
protected:
    void TearDown() override {
        Registry registry;
        registry.DeleteValue(kInternetSettings, "AutoConfigURL");
        registry.DeleteValue(kConnections, "DefaultConnectionSettings");
        registry.DeleteValue(kConnections, "SavedLegacySettings");
        SetDirectAccess();
    }
};

TEST_F(UserProxyTest, EveryOptionAndValueComesBackAsItWas) {
    SetAutomaticConfiguration();
    const ProxySettings before = ReadProxySettings();
    const char* const values[][2] = {{kInternetSettings, "ProxyEnable"},   {kInternetSettings, "ProxyServer"},
                                     {kInternetSettings, "ProxyOverride"}, {kInternetSettings, "AutoConfigURL"},
                                     {kConnections, "DefaultConnectionSettings"},
                                     {kConnections, "SavedLegacySettings"}};
    std::vector<std::string> kept;
    for (const auto& value : values) kept.push_back(Value(value[0], value[1]));

    SysProxySetting proxy;
    ASSERT_TRUE(proxy.Enable("18530"));
    EXPECT_TRUE(IsOurProxy(ReadProxySettings(), "127.0.0.1:18530"));
    // What Windows' WinInet does beside the switch when ours goes on (Wine's does not):
    // the connection's record is written anew and the script is no longer in force.
    Registry registry;
    ASSERT_TRUE(registry.SetRaw(kConnections, "DefaultConnectionSettings", std::string("\x46\0\0\0\x08", 5), REG_BINARY));
    ASSERT_TRUE(registry.DeleteValue(kInternetSettings, "AutoConfigURL"));
    proxy.Disable();

    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(Value(values[i][0], values[i][1]), kept[i]) << values[i][1];
    const ProxySettings after = ReadProxySettings();
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(after.server, before.server);
    EXPECT_EQ(after.autoConfigUrl, before.autoConfigUrl);
    EXPECT_EQ(after.discoveryOptions, before.discoveryOptions);
    EXPECT_EQ(after.autoDiscoveryFlags, before.autoDiscoveryFlags);
    ProxySettings none;
    EXPECT_FALSE(LoadUserProxy(none)) << "nothing stays kept";
}

// Kept while ours is on, they survive a second switch-on (a new connection) unchanged.
TEST_F(UserProxyTest, ASecondSwitchOnKeepsWhatWasKept) {
    SetUsersOwnProxy();
    SysProxySetting proxy;
    ASSERT_TRUE(proxy.Enable("18530"));
    ASSERT_TRUE(proxy.Enable("18531"));
    ProxySettings kept;
    std::string ours;
    ASSERT_TRUE(LoadUserProxy(kept, &ours));
    EXPECT_EQ(ours, "127.0.0.1:18531");
    EXPECT_EQ(kept.server, kUsersServer);
    proxy.Disable();
    EXPECT_TRUE(HoldsUsersOwnProxy());
}

// What an earlier version kept (it did not name ours, which was on the configured port)
// still brings the user's proxy back.
TEST_F(UserProxyTest, ARecordOfTheEarlierLayoutStillRestores) {
    SetUsersOwnProxy();
    const ProxySettings users = ReadProxySettings();
    std::string record;
    auto number = [&](uint32_t n) { record.append(reinterpret_cast<const char*>(&n), 4); };
    auto bytes = [&](const std::string& b) {
        number(static_cast<uint32_t>(b.size()));
        record += b;
    };
    auto text = [&](const std::wstring& t) {
        bytes(std::string(reinterpret_cast<const char*>(t.data()), t.size() * sizeof(wchar_t)));
    };
    number(1);
    number(users.flags);
    text(users.server);
    text(users.bypass);
    text(users.autoConfigUrl);
    for (const ProxySettings::RegistryValue* value : {&users.proxyEnable, &users.proxyServer, &users.proxyOverride}) {
        number(value->present ? 1 : 0);
        number(value->type);
        bytes(value->data);
    }
    RegCache store;
    ASSERT_TRUE(store.SetBinary(RegCache::kKey, "SavedSystemProxy", record));
    Configure::GetInstance()->GetVpnConfig()->localPort = "18532";
    ASSERT_TRUE(SetConnectionOptions(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, L"127.0.0.1:18532", L"local", nullptr));
    ASSERT_TRUE(IsOurProxy(ReadProxySettings(), "127.0.0.1:18532"));
    SysProxySetting::SwitchOffOurProxy();
    EXPECT_TRUE(HoldsUsersOwnProxy());
}

}  // namespace
