#include "foundation/curl_http.h"

#include <curl/curl.h>

#include <algorithm>

#include "foundation/answer_size.h"
#include "foundation/builtin_settings.h"

namespace {

struct EasyHandle {
    CURL* handle = curl_easy_init();
    ~EasyHandle() {
        if (handle != nullptr) curl_easy_cleanup(handle);
    }
};

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
};

}  // namespace

std::string AntiBotCookieHeader(const std::string& cookieValue) {
    return "Cookie:__test=" + cookieValue + ";expires=Thu, 31-Dec-37 23:55:55 GMT; path=/";
}

size_t CurlWriteToString(void* data, size_t size, size_t count, void* userdata) {
    const size_t bytes = size * count;
    auto* text = static_cast<std::string*>(userdata);
    if (bytes > kMaxAnswerBytes - std::min(text->size(), kMaxAnswerBytes)) return 0;
    text->append(static_cast<const char*>(data), bytes);
    return bytes;
}

int CurlHttpGet(const std::string& url, std::string& response) {
    EasyHandle easy;
    if (easy.handle == nullptr) return CURLE_FAILED_INIT;
    HeaderList headers;
    headers.list = curl_slist_append(nullptr, AntiBotCookieHeader(builtin::AntiBotCookie()).c_str());
    if (headers.list == nullptr) return CURLE_OUT_OF_MEMORY;

    CURL* h = easy.handle;
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlWriteToString);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HEADER, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 5L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 50L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 3L);
    return static_cast<int>(curl_easy_perform(h));
}
