// Resource ids of the windows' shared pictures and templates.
#pragma once

#define IDB_BACK 157
#define IDB_MINIMIZE 170
#define IDB_MINIMIZE_HOVER 171
#define IDB_CLOSE 172
#define IDB_CLOSE_HOVER 173
// The red round sign before a tip or error line (login window, main window, change password).
#define IDB_TIP_ICON 166

#define IDD_SHADOW 234
#define IDR_PNG_SHADOW_MAIN 236
#define IDR_PNG_SHADOW_LOGIN 237
#define IDR_PNG_SHADOW_SPARE 238
#define IDR_PNG_SHADOW_SERVICES 239
#define IDR_PNG_SHADOW_RECORDS 240
#define IDR_PNG_SHADOW_CHANGE_PASSWORD 241
