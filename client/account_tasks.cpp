#include "client/account_tasks.h"

#include "client/secret_query.h"
#include "foundation/utc_time.h"

bool AccountLoginTask::IsReady() {
    return webTask::IsReady() && !account.empty() && !password.empty() && !version.empty();
}

std::string AccountLoginTask::PlainQuery(const std::string& once) const {
    return "userid=" + account + "&pwd=" + password + "&version=" + version + "&once=" + once + "&encode=1";
}

std::string AccountLoginTask::BuildUrl() {
    if (!IsReady()) return std::string();
    return BuildSecretUrl(baseUrl, "login/enclogin.php?secret=", PlainQuery(GetUtcTimeString()));
}

bool DeviceRegisterTask::IsReady() { return webTask::IsReady() && !keychain.empty(); }

std::string DeviceRegisterTask::PlainQuery(const std::string& once) const {
    return "once=" + once + "&keychain=" + keychain + "&platform=2" + "&encode=1";
}

std::string DeviceRegisterTask::BuildUrl() {
    if (!IsReady()) return std::string();
    return BuildSecretUrl(baseUrl, "login/encregister.php?secret=", PlainQuery(GetUtcTimeString()));
}

bool ChangePasswordTask::IsReady() {
    return webTask::IsReady() && !account.empty() && !oldPassword.empty() && !newPassword.empty();
}

std::string ChangePasswordTask::PlainQuery(const std::string& once) const {
    return "userid=" + account + "&once=" + once + "&oldpwd=" + oldPassword + "&newpwd=" + newPassword +
           "&encode=1";
}

std::string ChangePasswordTask::BuildUrl() {
    if (!IsReady()) return std::string();
    return BuildSecretUrl(baseUrl, "login/enceditpwd.php?secret=", PlainQuery(GetUtcTimeString()));
}

bool CheckUserTask::IsReady() { return webTask::IsReady() && !account.empty() && !sessionId.empty(); }

std::string CheckUserTask::PlainQuery(const std::string& once) const {
    return "userid=" + account + "&once=" + once + "&usersession=" + sessionId + "&encode=1";
}

std::string CheckUserTask::BuildUrl() {
    if (!IsReady()) return std::string();
    return BuildSecretUrl(baseUrl, "login/enccheckuser.php?secret=", PlainQuery(GetUtcTimeString()));
}

bool ForgetPasswordTask::IsReady() { return webTask::IsReady() && !keychain.empty(); }

std::string ForgetPasswordTask::PlainQuery(const std::string& once) const {
    return "once=" + once + "&keychain=" + keychain + "&encode=1";
}

std::string ForgetPasswordTask::BuildUrl() {
    if (!IsReady()) return std::string();
    return BuildSecretUrl(baseUrl, "login/encforgetpass.php?secret=", PlainQuery(GetUtcTimeString()));
}
