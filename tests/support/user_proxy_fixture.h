#pragma once
// The user's own system proxy for the tests that check it is kept: one set before our
// client runs, and plain direct access as the starting point. The user's proxy names a
// loopback address where nothing listens, so nothing that follows it leaves the machine.
#include <gtest/gtest.h>

#include "connection/user_proxy.h"

namespace user_proxy_fixture {

constexpr wchar_t kUsersServer[] = L"127.0.0.9:3128";
constexpr char kUsersOverride[] = "intranet.test;<local>";

inline ProxySettings::RegistryValue Dword(DWORD value) {
    return {true, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

inline ProxySettings::RegistryValue Text(const std::string& text) { return {true, REG_SZ, text}; }

inline ProxySettings UsersOwnProxy() {
    ProxySettings settings;
    settings.flags = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    settings.server = kUsersServer;
    settings.proxyEnable = Dword(1);
    settings.proxyServer = Text("127.0.0.9:3128");
    settings.proxyOverride = Text(kUsersOverride);
    return settings;
}

// Direct access and nothing kept: what a user without a proxy has.
inline void SetDirectAccess() {
    ProxySettings direct;
    direct.proxyEnable = Dword(0);
    ApplyProxySettings(direct);
    ForgetUserProxy();
}

inline void SetUsersOwnProxy() {
    ForgetUserProxy();
    ApplyProxySettings(UsersOwnProxy());
}

inline std::string Normalized(const ProxySettings::RegistryValue& value) {
    if (!value.present) return "<absent>";
    if (value.type == REG_SZ) return "sz:" + value.data.substr(0, value.data.find('\0'));
    return std::to_string(value.type) + ":" + value.data;
}

// The user's proxy is in force again, as the options and the registry show it, and
// nothing of ours is kept any more.
inline ::testing::AssertionResult HoldsUsersOwnProxy() {
    const ProxySettings now = ReadProxySettings();
    const ProxySettings users = UsersOwnProxy();
    if ((now.flags & PROXY_TYPE_PROXY) == 0) return ::testing::AssertionFailure() << "the proxy is off";
    if (now.server != users.server) return ::testing::AssertionFailure() << "another server is in force";
    for (auto value : {&ProxySettings::proxyEnable, &ProxySettings::proxyServer, &ProxySettings::proxyOverride}) {
        if (Normalized(now.*value) != Normalized(users.*value))
            return ::testing::AssertionFailure() << "a registry value differs: " << Normalized(now.*value);
    }
    ProxySettings kept;
    if (LoadUserProxy(kept)) return ::testing::AssertionFailure() << "settings are still kept aside";
    return ::testing::AssertionSuccess();
}

}  // namespace user_proxy_fixture
