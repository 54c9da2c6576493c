#include "foundation/curl_http.h"

#include <curl/curl.h>

#include <algorithm>

#include "foundation/answer_size.h"
#include "foundation/builtin_settings.h"
#include "foundation/unique_handle.h"

namespace {

struct CurlTraits {
    using Type = CURL*;
    static Type Invalid() { return nullptr; }
    static void Close(Type handle) { curl_easy_cleanup(handle); }
};

struct HeaderListTraits {
    using Type = curl_slist*;
    static Type Invalid() { return nullptr; }
    static void Close(Type list) { curl_slist_free_all(list); }
};

// libcurl's progress callback, called at least about once a second while it waits.
int GiveUpWhenAsked(void* giveUp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(giveUp)->load() ? 1 : 0;
}

}  // namespace

std::string AntiBotCookieHeader(const std::string& cookieValue) {
    return "Cookie:__test=" + cookieValue + ";expires=Thu, 31-Dec-37 23:55:55 GMT; path=/";
}

size_t CurlWriteToString(void* data, size_t size, size_t count, void* userdata) {
    const size_t bytes = size * count;
    auto* text = static_cast<std::string*>(userdata);
    // Compares with the room left, so no sum can overflow; std::min keeps that room at 0 when the
    // text is already over the limit. With 4194000 of 4194304 bytes held, 304 more are taken and
    // 305 refused. Returning 0 for a non-empty piece makes libcurl abort.
    if (bytes > kMaxAnswerBytes - std::min(text->size(), kMaxAnswerBytes)) return 0;
    text->append(static_cast<const char*>(data), bytes);
    return bytes;
}

int CurlHttpGet(const std::string& url, std::string& response, const std::atomic<bool>* giveUp) {
    if (giveUp != nullptr && *giveUp) return CURLE_ABORTED_BY_CALLBACK;
    const UniqueHandle<CurlTraits> easy(curl_easy_init());
    if (!easy) return CURLE_FAILED_INIT;
    const UniqueHandle<HeaderListTraits> headers(
        curl_slist_append(nullptr, AntiBotCookieHeader(builtin::AntiBotCookie()).c_str()));
    if (!headers) return CURLE_OUT_OF_MEMORY;

    CURL* h = easy.Get();
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.Get());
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
    if (giveUp != nullptr) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &GiveUpWhenAsked);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(giveUp));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    return static_cast<int>(curl_easy_perform(h));
}
