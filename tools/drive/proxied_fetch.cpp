#include "tools/drive/proxied_fetch.h"

#include <windows.h>
#include <wininet.h>

#include "tools/drive/owned_handle.h"

namespace {

using OwnedInternet = Owned<HINTERNET, &InternetCloseHandle>;

constexpr DWORD kTimeoutMs = 15000;
constexpr wchar_t kSettingsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::wstring ReadText(HKEY key, const wchar_t* name) {
    wchar_t value[1024] = {};
    // One character is held back, so the text ends in a zero even if the registry holds it without
    // one. A value too long for the rest makes the query fail and gives an empty text.
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return L"";
    return value;
}

std::string LastError(const char* step) { return std::string(step) + " failed, error " + std::to_string(GetLastError()); }

}  // namespace

FetchResult FetchWithSystemProxy(const std::wstring& url) {
    FetchResult result;
    OwnedInternet session(InternetOpenW(L"VexaDrive", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) {
        result.error = LastError("InternetOpen");
        return result;
    }
    DWORD timeout = kTimeoutMs;
    // Set on the session before the URL is opened, so that the request inherits them.
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT})
        InternetSetOptionW(session.Get(), option, &timeout, sizeof timeout);
    // Bypasses the local cache, so the answer comes over the network and not from an earlier
    // fetch.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                        INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
    OwnedInternet request(InternetOpenUrlW(session.Get(), url.c_str(), nullptr, 0, flags, 0));
    if (!request) {
        result.error = LastError("InternetOpenUrl");
        return result;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    // The number flag gives the status as a DWORD instead of text. It stays 0 if the query fails,
    // and a status such as 404 does not make the fetch fail.
    HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    result.status = status;
    char buffer[65536];
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request.Get(), buffer, sizeof buffer, &read)) {
            result.error = LastError("InternetReadFile");
            return result;
        }
        // A successful read of zero bytes marks the end of the body.
        if (read == 0) break;
        result.body.append(buffer, read);
    }
    result.ok = true;
    return result;
}

SystemProxyView ReadSystemProxy() {
    SystemProxyView view;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
        OwnedKey key(opened);
        DWORD enable = 0;
        DWORD size = sizeof enable;
        DWORD type = 0;
        if (RegQueryValueExW(key.Get(), L"ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*>(&enable), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD)
            view.registryEnable = enable;
        view.registryServer = ReadText(key.Get(), L"ProxyServer");
        view.registryOverride = ReadText(key.Get(), L"ProxyOverride");
    }

    INTERNET_PER_CONN_OPTIONW options[2]{};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof list;
    list.dwOptionCount = 2;
    list.pOptions = options;
    DWORD size = sizeof list;
    // The null handle asks for the system's default settings, not those of one session. The
    // answers come back in the same array slots as the questions.
    if (InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) {
        view.optionRead = true;
        view.optionFlags = options[0].Value.dwValue;
        if (options[1].Value.pszValue) {
            view.optionServer = options[1].Value.pszValue;
            // WinInet allocates this string and leaves it to the caller to free, hence the copy
            // first.
            GlobalFree(options[1].Value.pszValue);
        }
    }
    return view;
}

bool SetUsersProxy(const std::wstring& server) {
    std::wstring serverText = server;
    std::wstring bypass = L"<local>";
    INTERNET_PER_CONN_OPTIONW options[3]{};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = server.empty() ? PROXY_TYPE_DIRECT : (PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY);
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = serverText.data();
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = bypass.data();
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof list;
    list.dwOptionCount = server.empty() ? 1 : 3;
    list.pOptions = options;
    if (!InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof list)) return false;
    InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
    return true;
}
