#pragma once
#include <string>

// The host of an http, https or ftp URL (scheme in any letter case): what lies between
// "://" and the first "/", "\" or ":" after it. Empty for any other scheme. A user name
// before the host is what comes out ("user:pass@host" gives "user").
std::string GetHostFromUrl(const std::string& url);
