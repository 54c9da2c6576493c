#include "connection/user_proxy.h"

#include <cstring>
#include <iterator>

#include "foundation/ansi_text.h"
#include "foundation/reg_cache.h"
#include "foundation/registry.h"

namespace {

constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kConnections[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr char kSavedValue[] = "SavedSystemProxy";
// 1: the options and three registry values, as an earlier version kept them; 2: adds our
// server, the discovery options and the other registry values.
constexpr uint32_t kFirstLayout = 1;
constexpr uint32_t kSavedLayout = 2;

struct NamedValue {
    const char* key;
    const char* name;
    ProxySettings::RegistryValue ProxySettings::*value;
};
// The first three are all the first layout kept.
constexpr NamedValue kRegistryValues[] = {
    {kInternetSettings, "ProxyEnable", &ProxySettings::proxyEnable},
    {kInternetSettings, "ProxyServer", &ProxySettings::proxyServer},
    {kInternetSettings, "ProxyOverride", &ProxySettings::proxyOverride},
    {kInternetSettings, "AutoConfigURL", &ProxySettings::autoConfigUrlValue},
    {kConnections, "DefaultConnectionSettings", &ProxySettings::connectionSettings},
    {kConnections, "SavedLegacySettings", &ProxySettings::legacySettings},
};
constexpr size_t kFirstLayoutValues = 3;

std::wstring TakeOptionText(wchar_t* text) {
    if (text == nullptr) return std::wstring();
    std::wstring copy(text);
    GlobalFree(text);
    return copy;
}

bool ReadValue(const NamedValue& named, ProxySettings& settings) {
    ProxySettings::RegistryValue& value = settings.*named.value;
    value = ProxySettings::RegistryValue{};
    value.present = Registry().GetRaw(named.key, named.name, value.data, value.type);
    return value.present;
}

bool WriteValue(const NamedValue& named, const ProxySettings& settings) {
    const ProxySettings::RegistryValue& value = settings.*named.value;
    if (value.leaveAsIs) return true;
    Registry registry;
    if (!value.present) {
        ProxySettings::RegistryValue existing;
        DWORD type = 0;
        // Absent then and now (its key too, perhaps): nothing to do.
        if (!registry.GetRaw(named.key, named.name, existing.data, type)) return true;
        return registry.DeleteValue(named.key, named.name);
    }
    return registry.CreateKey(named.key) && registry.SetRaw(named.key, named.name, value.data, value.type);
}

// One query of the LAN connection's options; false when WinInet refuses any of them.
bool QueryOptions(INTERNET_PER_CONN_OPTIONW* options, DWORD count) {
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof list;
    list.dwOptionCount = count;
    list.pOptions = options;
    DWORD size = sizeof list;
    return InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size) != FALSE;
}

bool SetOptions(INTERNET_PER_CONN_OPTIONW* options, DWORD count) {
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof list;
    list.pszConnection = nullptr;  // the LAN connection
    list.dwOptionCount = count;
    list.pOptions = options;
    return InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof list) != FALSE;
}

// The saved record: a layout number, then each field as a 32-bit length (or number)
// followed by its bytes.
class Writer {
public:
    void Number(uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void Bytes(const std::string& data) {
        Number(static_cast<uint32_t>(data.size()));
        bytes += data;
    }
    void Text(const std::wstring& text) {
        Bytes(std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
    }
    std::string bytes;
};

class Reader {
public:
    explicit Reader(const std::string& data) : bytes(data) {}
    bool Number(uint32_t& value) {
        if (bytes.size() - at < sizeof value) return false;
        memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return true;
    }
    bool Bytes(std::string& data) {
        uint32_t length = 0;
        if (!Number(length) || bytes.size() - at < length) return false;
        data.assign(bytes, at, length);
        at += length;
        return true;
    }
    bool Text(std::wstring& text) {
        std::string data;
        if (!Bytes(data) || data.size() % sizeof(wchar_t) != 0) return false;
        text.assign(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
        return true;
    }
    bool AtEnd() const { return at == bytes.size(); }

private:
    const std::string& bytes;
    size_t at = 0;
};

// A registry text up to its first zero byte.
std::string RegistryText(const ProxySettings::RegistryValue& value) {
    if (!value.present || (value.type != REG_SZ && value.type != REG_EXPAND_SZ)) return std::string();
    return value.data.substr(0, value.data.find('\0'));
}

ProxySettings::RegistryValue DwordValue(DWORD number) {
    return {true, REG_DWORD, std::string(reinterpret_cast<const char*>(&number), sizeof number)};
}

}  // namespace

ProxySettings ReadProxySettings() {
    ProxySettings settings;
    INTERNET_PER_CONN_OPTIONW options[4] = {};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    if (QueryOptions(options, 4)) {
        settings.flags = options[0].Value.dwValue;
        settings.server = TakeOptionText(options[1].Value.pszValue);
        settings.bypass = TakeOptionText(options[2].Value.pszValue);
        settings.autoConfigUrl = TakeOptionText(options[3].Value.pszValue);
    }
    INTERNET_PER_CONN_OPTIONW discovery[3] = {};
    discovery[0].dwOption = INTERNET_PER_CONN_AUTODISCOVERY_FLAGS;
    discovery[1].dwOption = INTERNET_PER_CONN_AUTOCONFIG_SECONDARY_URL;
    discovery[2].dwOption = INTERNET_PER_CONN_AUTOCONFIG_RELOAD_DELAY_MINS;
    if (QueryOptions(discovery, 3)) {
        settings.discoveryOptions = true;
        settings.autoDiscoveryFlags = discovery[0].Value.dwValue;
        settings.autoConfigSecondaryUrl = TakeOptionText(discovery[1].Value.pszValue);
        settings.autoConfigReloadDelayMins = discovery[2].Value.dwValue;
    }
    for (const NamedValue& named : kRegistryValues) ReadValue(named, settings);
    return settings;
}

bool SetConnectionOptions(DWORD flags, std::wstring server, std::wstring bypass, const std::wstring* autoConfigUrl) {
    std::wstring autoConfig = autoConfigUrl != nullptr ? *autoConfigUrl : std::wstring();
    INTERNET_PER_CONN_OPTIONW options[4] = {};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = flags;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = server.data();
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = bypass.data();
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    options[3].Value.pszValue = autoConfig.data();
    return SetOptions(options, autoConfigUrl != nullptr ? 4 : 3);
}

bool ApplyProxySettings(const ProxySettings& settings) {
    bool ok = SetConnectionOptions(settings.flags, settings.server, settings.bypass, &settings.autoConfigUrl);
    if (settings.discoveryOptions) {
        std::wstring secondary = settings.autoConfigSecondaryUrl;
        INTERNET_PER_CONN_OPTIONW discovery[3] = {};
        discovery[0].dwOption = INTERNET_PER_CONN_AUTODISCOVERY_FLAGS;
        discovery[0].Value.dwValue = settings.autoDiscoveryFlags;
        discovery[1].dwOption = INTERNET_PER_CONN_AUTOCONFIG_SECONDARY_URL;
        discovery[1].Value.pszValue = secondary.data();
        discovery[2].dwOption = INTERNET_PER_CONN_AUTOCONFIG_RELOAD_DELAY_MINS;
        discovery[2].Value.dwValue = settings.autoConfigReloadDelayMins;
        ok = SetOptions(discovery, 3) && ok;
    }
    // The registry last: whatever the options wrote there, it holds the user's bytes again.
    for (const NamedValue& named : kRegistryValues) ok = WriteValue(named, settings) && ok;
    InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
    return ok;
}

ProxySettings DirectAccessFrom(const ProxySettings& settings) {
    ProxySettings direct = settings;
    direct.flags = PROXY_TYPE_DIRECT;
    direct.proxyEnable = DwordValue(0);
    // The connection's record holds the switch too: the options write it anew.
    direct.connectionSettings.leaveAsIs = true;
    direct.legacySettings.leaveAsIs = true;
    return direct;
}

bool IsOurProxy(const ProxySettings& settings, const std::string& ourServer) {
    if (ourServer.empty()) return false;
    if ((settings.flags & PROXY_TYPE_PROXY) != 0 && WideToAnsi(settings.server) == ourServer) return true;
    const ProxySettings::RegistryValue& enable = settings.proxyEnable;
    DWORD enabled = 0;
    if (enable.present && enable.type == REG_DWORD && enable.data.size() >= sizeof enabled)
        memcpy(&enabled, enable.data.data(), sizeof enabled);
    return enabled != 0 && RegistryText(settings.proxyServer) == ourServer;
}

bool SaveUserProxy(const ProxySettings& settings, const std::string& ourServer) {
    Writer record;
    record.Number(kSavedLayout);
    record.Bytes(ourServer);
    record.Number(settings.flags);
    record.Text(settings.server);
    record.Text(settings.bypass);
    record.Text(settings.autoConfigUrl);
    record.Number(settings.discoveryOptions ? 1 : 0);
    record.Number(settings.autoDiscoveryFlags);
    record.Text(settings.autoConfigSecondaryUrl);
    record.Number(settings.autoConfigReloadDelayMins);
    for (const NamedValue& named : kRegistryValues) {
        const ProxySettings::RegistryValue& value = settings.*named.value;
        record.Number(value.leaveAsIs ? 2 : value.present ? 1 : 0);
        record.Number(value.type);
        record.Bytes(value.data);
    }
    RegCache store;  // makes sure the key exists
    return store.SetBinary(RegCache::kKey, kSavedValue, record.bytes);
}

bool LoadUserProxy(ProxySettings& settings, std::string* ourServer) {
    std::string data;
    DWORD type = 0;
    if (!Registry().GetRaw(RegCache::kKey, kSavedValue, data, type) || type != REG_BINARY) return false;
    Reader record(data);
    ProxySettings loaded;
    std::string ours;
    uint32_t layout = 0;
    if (!record.Number(layout) || (layout != kFirstLayout && layout != kSavedLayout)) return false;
    if (layout == kSavedLayout && !record.Bytes(ours)) return false;
    uint32_t flags = 0;
    if (!record.Number(flags) || !record.Text(loaded.server) || !record.Text(loaded.bypass) ||
        !record.Text(loaded.autoConfigUrl))
        return false;
    loaded.flags = flags;
    if (layout == kSavedLayout) {
        uint32_t discovery = 0;
        uint32_t discoveryFlags = 0;
        uint32_t reloadDelay = 0;
        if (!record.Number(discovery) || !record.Number(discoveryFlags) ||
            !record.Text(loaded.autoConfigSecondaryUrl) || !record.Number(reloadDelay))
            return false;
        loaded.discoveryOptions = discovery != 0;
        loaded.autoDiscoveryFlags = discoveryFlags;
        loaded.autoConfigReloadDelayMins = reloadDelay;
    }
    const size_t valueCount = layout == kSavedLayout ? std::size(kRegistryValues) : kFirstLayoutValues;
    for (size_t i = 0; i < valueCount; ++i) {
        ProxySettings::RegistryValue& value = loaded.*kRegistryValues[i].value;
        uint32_t present = 0;
        uint32_t valueType = 0;
        if (!record.Number(present) || !record.Number(valueType) || !record.Bytes(value.data)) return false;
        value.present = present == 1;
        value.leaveAsIs = present == 2;
        value.type = valueType;
    }
    if (layout == kFirstLayout) {
        // That version did not take the other values: they stay as they are.
        for (size_t i = kFirstLayoutValues; i < std::size(kRegistryValues); ++i)
            (loaded.*kRegistryValues[i].value).leaveAsIs = true;
    }
    if (!record.AtEnd()) return false;
    settings = loaded;
    if (ourServer != nullptr) *ourServer = ours;
    return true;
}

void ForgetUserProxy() { Registry().DeleteValue(RegCache::kKey, kSavedValue); }
