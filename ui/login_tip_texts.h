#pragma once

// The login window's tip-line texts that both its requests and its results show.
inline constexpr char kLoadingConfig[] = "正在加載用戶配置";
inline constexpr char kSigningIn[] = "正在登錄...";
inline constexpr char kSigningInRemembered[] = "正在登陸...";
inline constexpr char kLoadingUser[] = "用戶信息加載...";
inline constexpr char kRegistering[] = "自動注冊並登陸...";
inline constexpr char kNetworkError[] = "網絡錯誤";
inline constexpr char kRegisterFailed[] = "注冊失敗請重啟軟件...";
inline constexpr char kKickedOut[] = "賬號已在其他設備登入,請重新登錄!";
inline constexpr char kFreePlanTip[] = "非vip每日200M體驗套餐";
