#pragma once
#include <windows.h>
#include <string>

// Built-in settings that foundation code reads itself. Each is read once (its override
// under the Settings key, else the built-in default) and kept for the process;
// VpnConfig takes the same values so that both always agree.
namespace builtin {

inline constexpr char kAntiBotCookieName[] = "antiBotCookie";
inline constexpr char kAntiBotCookieDefault[] = "5be0917fd34ac6e82f0b5d19ae7c3864";
inline constexpr char kPingTimeoutMsName[] = "pingTimeoutMs";
inline constexpr DWORD kPingTimeoutMsDefault = 3000;

// The value of the anti-bot "__test" cookie sent with every web request.
const std::string& AntiBotCookie();
// The ICMP echo time-out in milliseconds.
DWORD PingTimeoutMs();

}  // namespace builtin
