#pragma once
#include <windows.h>

// Every numbered window message of the client. Results and state changes go to the login
// window; a message carries at most a flag and a number, the data are read back from the
// data store, and a poster stores before it posts. Gaps in the numbering stay
// unused.

// Window-to-window notices and the two timer commands.
constexpr UINT WM_SERVER_CHOSEN = WM_USER + 1002;        // w = chosen row
constexpr UINT WM_SERVICES_CLOSED = WM_USER + 1003;
constexpr UINT WM_LOGOUT = WM_USER + 1005;
constexpr UINT WM_PAYMENT_DONE = WM_USER + 1006;
constexpr UINT WM_PAYMENT_TIP_CLOSED = WM_USER + 1007;
constexpr UINT WM_SET_CHECK_TIMER = WM_USER + 1008;      // w = 1 on, 0 off; l = seconds
constexpr UINT WM_SET_UPLOAD_TIMER = WM_USER + 1009;     // w = 1 on, else off; l = seconds
constexpr UINT WM_TIMEUP_CLOSED = WM_USER + 1010;
constexpr UINT WM_TIMEUP_BUY = WM_USER + 1011;

// Sign-in, registration, password-change and account-check results (w = 1 success).
constexpr UINT WM_LOGIN_STARTED = WM_USER + 2001;
constexpr UINT WM_LOGIN_RESULT = WM_USER + 2002;
constexpr UINT WM_REFRESH_USER_RESULT = WM_USER + 2006;
constexpr UINT WM_CHANGE_PASSWORD_RESULT = WM_USER + 2008;
constexpr UINT WM_CHECK_USER_RESULT = WM_USER + 2009;    // w = 1 usable; l = next check period, s
constexpr UINT WM_CHECK_FAILED = WM_USER + 2010;
constexpr UINT WM_CHECK_USER_DOWNGRADED = WM_USER + 2011;
constexpr UINT WM_CHECK_USER_STOPPED = WM_USER + 2012;
constexpr UINT WM_CONNECTION_STOPPED = WM_USER + 2013;
constexpr UINT WM_CHECK_USER_REFUSED = WM_USER + 2014;
constexpr UINT WM_KICKED_OUT = WM_USER + 2015;
constexpr UINT WM_CONNECTION_FAILED = WM_USER + 2016;    // w = why (ConnectionFailure)

// Data stored or state changed.
constexpr UINT WM_USER_UPDATED = WM_USER + 2200;
constexpr UINT WM_SERVER_GROUPS_UPDATED = WM_USER + 2201;
constexpr UINT WM_SERVICE_LIST_UPDATED = WM_USER + 2202;
constexpr UINT WM_BUY_RECORDS_UPDATED = WM_USER + 2203;
constexpr UINT WM_NOTICE_UPDATED = WM_USER + 2204;
constexpr UINT WM_URLCONFIG_READY = WM_USER + 2205;
constexpr UINT WM_CACHE_LOADED = WM_USER + 2208;         // w = 1
constexpr UINT WM_PROXY_STATE_CHANGED = WM_USER + 2209;
constexpr UINT WM_TRAFFIC_UPDATED = WM_USER + 2210;
constexpr UINT WM_VPN_PANEL_LINK = WM_USER + 2211;
constexpr UINT WM_USER_PANEL_BUY = WM_USER + 2212;

// Account recovery, network failure, address-service failure and progress ticks.
constexpr UINT WM_FORGET_PASSWORD_RESULT = WM_USER + 2300;
constexpr UINT WM_NETWORK_ERROR = WM_USER + 2301;
constexpr UINT WM_NETWORK_ERROR_SHOWN = WM_USER + 2302;
constexpr UINT WM_URLCONFIG_FAILED = WM_USER + 2305;
constexpr UINT WM_STARTUP_DONE = WM_USER + 2310;

// Title-bar buttons of every dialog.
constexpr UINT WM_TITLE_MINIMIZE = WM_USER + 3001;
constexpr UINT WM_TITLE_CLOSE = WM_USER + 3002;
constexpr UINT WM_TITLE_BACK = WM_USER + 3003;
constexpr UINT WM_SHOW_OWNER = WM_USER + 3004;
