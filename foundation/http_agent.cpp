#include "foundation/http_agent.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/answer_size.h"
#include "foundation/ansi_text.h"
#include "foundation/unique_handle.h"

namespace {

constexpr DWORD kFileChunk = 1023;
constexpr DWORD kTextBuffer = 102400;

// WinInet takes these time-outs in milliseconds as a DWORD, so 6 seconds becomes 6000.
void SetTimeout(HINTERNET handle, DWORD option, int seconds) {
    DWORD ms = static_cast<DWORD>(seconds) * 1000;
    InternetSetOptionW(handle, option, &ms, sizeof(ms));
}

}  // namespace

HttpAgent::~HttpAgent() { Close(); }

// Closes the handles from the innermost outwards: request, connection, session. Resetting them to
// null makes a second call harmless, which matters because downloads and the destructor call this
// whatever state the object is in.
void HttpAgent::Close() {
    if (request != nullptr) InternetCloseHandle(request);
    if (connection != nullptr) InternetCloseHandle(connection);
    if (session != nullptr) InternetCloseHandle(session);
    request = connection = session = nullptr;
}

// Overwrites the three handles without closing them, so Close must come first. On false, a session
// or connection may already be open; the download methods close it.
bool HttpAgent::OpenRequest(int timeout, const std::string& requestUrl) {
    std::wstring wideUrl = AnsiToWide(requestUrl);
    url = requestUrl;

    wchar_t host[256] = {};
    wchar_t user[128] = {};
    wchar_t password[128] = {};
    wchar_t path[2084] = {};
    wchar_t extra[2084] = {};
    // A buffer with its length makes InternetCrackUrlW copy that part of the URL out as terminated
    // text. A part too long for its buffer makes the call fail, and with it the request.
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = ARRAYSIZE(host);
    parts.lpszUserName = user;
    parts.dwUserNameLength = ARRAYSIZE(user);
    parts.lpszPassword = password;
    parts.dwPasswordLength = ARRAYSIZE(password);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = ARRAYSIZE(path);
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = ARRAYSIZE(extra);
    if (wideUrl.empty() || !InternetCrackUrlW(wideUrl.c_str(), 0, 0, &parts)) return false;
    // Any other scheme, https included, is refused before a handle is opened.
    if (parts.nScheme != INTERNET_SCHEME_HTTP) return false;

    session = InternetOpenA("HTTP Downloader", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session == nullptr) return false;
    SetTimeout(session, INTERNET_OPTION_CONNECT_TIMEOUT, timeout);

    // An empty user or password is passed as null, meaning none was given.
    connection = InternetConnectW(session, host, parts.nPort, user[0] ? user : nullptr,
                                  password[0] ? password : nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (connection == nullptr) return false;

    std::wstring object = path[0] != L'\0' ? std::wstring(path) : std::wstring(L"/");
    object += extra;
    // A redirect is an answer other than 200, as every other status is: not followed.
    request = HttpOpenRequestW(connection, L"GET", object.c_str(), L"HTTP/1.1", nullptr, nullptr,
                               INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                   INTERNET_FLAG_NO_AUTO_REDIRECT,
                               0);
    return request != nullptr;
}

bool HttpAgent::SendRequest(int timeout) {
    SetTimeout(request, INTERNET_OPTION_SEND_TIMEOUT, timeout);
    // The wait for the answer's head is a receive: without this, a server that takes the
    // request and never answers holds the caller for good under Wine.
    SetTimeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
    if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0)) return false;
    DWORD status = 0;
    DWORD size = sizeof(status);
    // The number flag delivers the status as a DWORD instead of text, so it can be compared
    // directly.
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
        return false;
    }
    return status == 200;
}

bool HttpAgent::ReadToFile(int timeout, const std::string& filePath, const std::atomic<bool>* giveUp) {
    SetTimeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
    const UniqueFileHandle file(CreateFileW(AnsiToWide(filePath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    char chunk[kFileChunk];
    for (;;) {
        DWORD got = 0;
        if (!ReadArrived(chunk, kFileChunk, got, giveUp)) return false;
        if (got == 0) return true;
        DWORD written = 0;
        if (!WriteFile(file.Get(), chunk, got, &written, nullptr) || written != got) return false;
    }
}

bool HttpAgent::ReadArrived(char* buffer, DWORD size, DWORD& got, const std::atomic<bool>* giveUp) {
    got = 0;
    if (giveUp != nullptr && giveUp->load()) return false;
    // What has arrived, not a whole buffer: a slow answer is read piece by piece, and a
    // reader that gave up notices it between two pieces.
    DWORD available = 0;
    if (!InternetQueryDataAvailable(request, &available, 0, 0)) return false;
    if (giveUp != nullptr && giveUp->load()) return false;
    const DWORD want = available == 0 ? 1 : std::min<DWORD>(available, size);
    return InternetReadFile(request, buffer, want, &got) != FALSE;
}

bool HttpAgent::ReadToString(int timeout, std::string& text, const std::atomic<bool>* giveUp) {
    SetTimeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
    std::vector<char> buffer(kTextBuffer, '\0');
    size_t read = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadArrived(buffer.data(), kTextBuffer - 1, got, giveUp)) return false;
        if (got == 0) return true;
        read += got;
        if (read > kMaxAnswerBytes) return false;
        const char* end = static_cast<const char*>(std::memchr(buffer.data(), '\0', got));
        text.append(buffer.data(), end != nullptr ? static_cast<size_t>(end - buffer.data()) : got);
    }
}

bool HttpAgent::DownloadToFile(const std::string& requestUrl, const std::string& filePath,
                               const std::atomic<bool>* giveUp) {
    Close();
    if (OpenRequest(timeoutSeconds, requestUrl) && SendRequest(timeoutSeconds) &&
        ReadToFile(timeoutSeconds, filePath, giveUp)) {
        return true;
    }
    Close();
    return false;
}

bool HttpAgent::DownloadToString(const std::string& requestUrl, std::string& text,
                                 const std::atomic<bool>* giveUp) {
    Close();
    if (OpenRequest(timeoutSeconds, requestUrl) && SendRequest(timeoutSeconds) &&
        ReadToString(timeoutSeconds, text, giveUp)) {
        return true;
    }
    Close();
    return false;
}
