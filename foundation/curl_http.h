#pragma once
#include <atomic>
#include <cstddef>
#include <string>

// One blocking HTTP GET through libcurl, as the service expects it: the anti-bot cookie
// header, 5-second connect and total time-outs, no connection reuse, and abandoned when
// fewer than 50 bytes per second arrive for 3 seconds. The body is appended to
// `response` whatever the status. Returns libcurl's code: 0 success, 28 time-out.
// When `giveUp` becomes true (from another thread) the transfer ends within about a
// second with libcurl's code 42; set before the call, nothing is sent.
// curl_global_init must have run before the first call.
int CurlHttpGet(const std::string& url, std::string& response, const std::atomic<bool>* giveUp = nullptr);

// libcurl write callback: appends the bytes to the std::string behind `userdata`. An
// answer that would grow beyond kMaxAnswerBytes is refused (the transfer then fails).
size_t CurlWriteToString(void* data, size_t size, size_t count, void* userdata);

// The one extra header line of every web request.
std::string AntiBotCookieHeader(const std::string& cookieValue);
