#pragma once
#include <string>

// The client's daily log: "<folder>YYYY-MM-DD.log" by the local date, one line per
// event, each opened, appended and closed. It records the agent link's socket events
// and the replacement of a damaged cache file: never a server's parameters, a password
// or anything that passed through the proxy.
void WriteLinkLog(const std::string& folder, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The name of today's log file in `folder`.
std::string LinkLogPath(const std::string& folder);
