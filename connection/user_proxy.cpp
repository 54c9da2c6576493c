#include "connection/user_proxy.h"

#include <cstring>

#include "foundation/ansi_text.h"
#include "foundation/reg_cache.h"
#include "foundation/registry.h"

namespace {

constexpr char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kSavedValue[] = "SavedSystemProxy";
constexpr uint32_t kSavedLayout = 1;

struct NamedValue {
    const char* name;
    ProxySettings::RegistryValue ProxySettings::*value;
};
constexpr NamedValue kRegistryValues[] = {
    {"ProxyEnable", &ProxySettings::proxyEnable},
    {"ProxyServer", &ProxySettings::proxyServer},
    {"ProxyOverride", &ProxySettings::proxyOverride},
};

std::wstring TakeOptionText(wchar_t* text) {
    if (text == nullptr) return std::wstring();
    std::wstring copy(text);
    GlobalFree(text);
    return copy;
}

bool ReadValue(const char* name, ProxySettings::RegistryValue& value) {
    Registry registry;
    value = ProxySettings::RegistryValue{};
    value.present = registry.GetRaw(kInternetSettings, name, value.data, value.type);
    return value.present;
}

bool WriteValue(const char* name, const ProxySettings::RegistryValue& value) {
    Registry registry;
    if (!value.present) return registry.DeleteValue(kInternetSettings, name);
    return registry.SetRaw(kInternetSettings, name, value.data, value.type);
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

}  // namespace

ProxySettings ReadProxySettings() {
    ProxySettings settings;
    INTERNET_PER_CONN_OPTIONW options[4] = {};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof list;
    list.dwOptionCount = 4;
    list.pOptions = options;
    DWORD size = sizeof list;
    if (InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) {
        settings.flags = options[0].Value.dwValue;
        settings.server = TakeOptionText(options[1].Value.pszValue);
        settings.bypass = TakeOptionText(options[2].Value.pszValue);
        settings.autoConfigUrl = TakeOptionText(options[3].Value.pszValue);
    }
    for (const NamedValue& named : kRegistryValues) ReadValue(named.name, settings.*named.value);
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
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof list;
    list.pszConnection = nullptr;  // the LAN connection
    list.dwOptionCount = autoConfigUrl != nullptr ? 4 : 3;
    list.pOptions = options;
    return InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof list) != FALSE;
}

bool ApplyProxySettings(const ProxySettings& settings) {
    bool ok = SetConnectionOptions(settings.flags, settings.server, settings.bypass, &settings.autoConfigUrl);
    for (const NamedValue& named : kRegistryValues) ok = WriteValue(named.name, settings.*named.value) && ok;
    InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
    return ok;
}

bool IsOurProxy(const ProxySettings& settings, const std::string& ourServer) {
    if ((settings.flags & PROXY_TYPE_PROXY) != 0 && WideToAnsi(settings.server) == ourServer) return true;
    const ProxySettings::RegistryValue& enable = settings.proxyEnable;
    DWORD enabled = 0;
    if (enable.present && enable.type == REG_DWORD && enable.data.size() >= sizeof enabled)
        memcpy(&enabled, enable.data.data(), sizeof enabled);
    return enabled != 0 && RegistryText(settings.proxyServer) == ourServer;
}

bool SaveUserProxy(const ProxySettings& settings) {
    Writer record;
    record.Number(kSavedLayout);
    record.Number(settings.flags);
    record.Text(settings.server);
    record.Text(settings.bypass);
    record.Text(settings.autoConfigUrl);
    for (const NamedValue& named : kRegistryValues) {
        const ProxySettings::RegistryValue& value = settings.*named.value;
        record.Number(value.present ? 1 : 0);
        record.Number(value.type);
        record.Bytes(value.data);
    }
    RegCache store;  // makes sure the key exists
    return store.SetBinary(RegCache::kKey, kSavedValue, record.bytes);
}

bool LoadUserProxy(ProxySettings& settings) {
    std::string data;
    DWORD type = 0;
    if (!Registry().GetRaw(RegCache::kKey, kSavedValue, data, type) || type != REG_BINARY) return false;
    Reader record(data);
    ProxySettings loaded;
    uint32_t layout = 0;
    if (!record.Number(layout) || layout != kSavedLayout) return false;
    uint32_t flags = 0;
    if (!record.Number(flags) || !record.Text(loaded.server) || !record.Text(loaded.bypass) ||
        !record.Text(loaded.autoConfigUrl))
        return false;
    loaded.flags = flags;
    for (const NamedValue& named : kRegistryValues) {
        ProxySettings::RegistryValue& value = loaded.*named.value;
        uint32_t present = 0;
        uint32_t valueType = 0;
        if (!record.Number(present) || !record.Number(valueType) || !record.Bytes(value.data)) return false;
        value.present = present != 0;
        value.type = valueType;
    }
    if (!record.AtEnd()) return false;
    settings = loaded;
    return true;
}

void ForgetUserProxy() { Registry().DeleteValue(RegCache::kKey, kSavedValue); }
