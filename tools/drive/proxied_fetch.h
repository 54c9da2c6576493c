#pragma once
#include <string>

// A page fetched the way a browser of the system does: WinInet with the system's own
// proxy settings (INTERNET_OPEN_TYPE_PRECONFIG).
struct FetchResult {
    bool ok = false;
    unsigned long status = 0;
    std::string body;
    std::string error;
};
FetchResult FetchWithSystemProxy(const std::wstring& url);

// The system proxy as the registry and WinInet's per-connection option hold it.
struct SystemProxyView {
    unsigned long registryEnable = 0;
    std::wstring registryServer;
    std::wstring registryOverride;
    bool optionRead = false;
    unsigned long optionFlags = 0;  // PROXY_TYPE_* bits
    std::wstring optionServer;
};
SystemProxyView ReadSystemProxy();

// Sets the user's own system proxy as the Internet Options dialog does: through `server`
// with the local addresses bypassed, or direct access when `server` is empty.
bool SetUsersProxy(const std::wstring& server);
