/*
 * Keeps the service's addresses and switches under one mutex and carries them between a freshly
 * parsed record, the cache and the agent's skip-proxy list. CopyFrom takes over another record and
 * saves it, while LoadFromCache fills this one from the saved rows. Both set the login address
 * first and pass its host to the skip-proxy list before the other fields follow. The mutex is not
 * recursive, so cache calls and members that lock for themselves are called outside the guarded
 * blocks. The traffic multiple and the store-check text are copied between records but not cached.
 */
#include "model/url_config.h"

#include <cmath>
#include <cstdlib>

#include "model/agent_conf.h"
#include "model/configure.h"
#include "model/url_host.h"
#include "model/vpn_config.h"

namespace {

// Row names shared by LoadFromCache and SaveToCache. They must stay exactly as spelled, or values
// saved under the old name are no longer found.
constexpr char kLoginUrl[] = "loginurl";
constexpr char kUpdateUrl[] = "updateurl";
constexpr char kHomepage[] = "homepage";
constexpr char kSupportUrl[] = "supporturl";
constexpr char kDownVersion[] = "downversion";
constexpr char kLogUrl[] = "logurl";
constexpr char kLogAmount[] = "logamout";
constexpr char kLogUpdateTime[] = "logupdatetime";

void AddToSkipProxy(const std::string& loginUrl) {
    std::string path = GetAgentConfPath();
    // Without a configuration path there is nothing to edit, and the login address is still kept
    // in the record.
    if (path.empty()) return;
    AddHostToSkipProxy(path, GetHostFromUrl(loginUrl));
}

}  // namespace

// The parameter refers to a member, and the returned copy is made before the guard is released, so
// a locking writer cannot change the text halfway through. Calling this with the lock already held
// would lock the same mutex twice.
std::string UrlConfig::Read(const std::string& field) const {
    std::lock_guard<std::mutex> guard(lock);
    return field;
}

std::string UrlConfig::GetLoginUrl() const { return Read(loginUrl); }
std::string UrlConfig::GetDownVersion() const { return Read(downVersion); }
std::string UrlConfig::GetUpdateUrl() const { return Read(updateUrl); }
std::string UrlConfig::GetHomepage() const { return Read(homepage); }
std::string UrlConfig::GetSupportUrl() const { return Read(supportUrl); }
std::string UrlConfig::GetLogUrl() const { return Read(logUrl); }
std::string UrlConfig::GetLogUpdateTime() const { return Read(logUpdateTime); }
std::string UrlConfig::GetLogAmount() const { return Read(logAmount); }
std::string UrlConfig::GetStoreCheck() const { return Read(storeCheck); }

float UrlConfig::GetTrafficMultiple() const {
    std::lock_guard<std::mutex> guard(lock);
    return trafficMultiple;
}

void UrlConfig::SetLogUrl(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    logUrl = text;
}
void UrlConfig::SetLogUpdateTime(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    logUpdateTime = text;
}
void UrlConfig::SetLogAmount(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    logAmount = text;
}
void UrlConfig::SetStoreCheck(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    storeCheck = text;
}

void UrlConfig::SetTrafficMultipleText(const std::string& text) {
    // The leading decimal number, 0 when there is none; "inf", "nan" or a number beyond
    // the range would make the counters meaningless, and count as the default.
    const double value = std::strtod(text.c_str(), nullptr);
    // Both ends of the range are included: "0" gives 0 and "100" gives 100, while "100.5" and "-1"
    // give 1.0. Trailing text is ignored, so "2.5x" gives 2.5.
    const bool sane = std::isfinite(value) && value >= 0.0 && value <= kLargestTrafficMultiple;
    std::lock_guard<std::mutex> guard(lock);
    trafficMultiple = sane ? static_cast<float>(value) : 1.0f;
}

void UrlConfig::AddLoginHostToSkipProxy() { AddToSkipProxy(GetLoginUrl()); }

bool UrlConfig::CopyFrom(const ModelBase* source) {
    const auto* other = dynamic_cast<const UrlConfig*>(source);
    // The cast also yields null for a record of another type, so nothing is changed in that case
    // either.
    if (other == nullptr) return false;
    // Copying from itself must leave here, because the block below would lock the same mutex
    // twice. The skip-proxy entry and the cache are still refreshed.
    if (other == this) {
        AddLoginHostToSkipProxy();
        SaveToCache();
        return true;
    }
    // Taken through the getter, which locks and releases the source's mutex before this record's
    // own is locked.
    std::string login = other->GetLoginUrl();
    {
        std::lock_guard<std::mutex> guard(lock);
        loginUrl = login;
    }
    AddToSkipProxy(login);
    {
        std::lock_guard<std::mutex> guard(lock);
        // Holding both locks keeps the remaining fields consistent with one another while setters
        // on either record wait.
        std::lock_guard<std::mutex> sourceGuard(other->lock);
        downVersion = other->downVersion;
        updateUrl = other->updateUrl;
        homepage = other->homepage;
        supportUrl = other->supportUrl;
        logUrl = other->logUrl;
        trafficMultiple = other->trafficMultiple;
        logAmount = other->logAmount;
        logUpdateTime = other->logUpdateTime;
        storeCheck = other->storeCheck;
    }
    // Runs after both guards have ended because SaveToCache locks this record again.
    SaveToCache();
    return true;
}

bool UrlConfig::LoadFromCache() {
    std::string login, update, home, support, down, amount, log, updateTime;
    GetValue(kLoginUrl, login);
    GetValue(kUpdateUrl, update);
    GetValue(kHomepage, home);
    GetValue(kSupportUrl, support);
    GetValue(kDownVersion, down);
    GetValue(kLogAmount, amount);
    GetValue(kLogUrl, log);
    GetValue(kLogUpdateTime, updateTime);
    // The log amount and update time do not count: a cache holding only those two is treated as
    // empty, and the record stays as it was.
    if (login.empty() && update.empty() && home.empty() && support.empty() && down.empty() && log.empty()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        loginUrl = login;
    }
    AddToSkipProxy(login);
    {
        std::lock_guard<std::mutex> guard(lock);
        updateUrl = update;
        homepage = home;
        supportUrl = support;
        downVersion = down;
        logAmount = amount;
        logUpdateTime = updateTime;
    }
    SetValid(true);
    // SetLogUrl locks for itself, so it cannot be called inside the block above.
    SetLogUrl(log);
    return true;
}

bool UrlConfig::SaveToCache() {
    // The fields are copied out under the lock and written afterwards, so readers do not wait for
    // the database.
    std::string login, update, home, support, down, log, amount, updateTime;
    {
        std::lock_guard<std::mutex> guard(lock);
        login = loginUrl;
        update = updateUrl;
        home = homepage;
        support = supportUrl;
        down = downVersion;
        log = logUrl;
        amount = logAmount;
        updateTime = logUpdateTime;
    }
    if (login.empty() && update.empty() && home.empty() && support.empty() && down.empty() && log.empty()) {
        return false;
    }
    // Without a database nothing is written, yet the result is true: it says the record had
    // something to save, not that rows were stored.
    if (database != nullptr) {
        SetValue(kLoginUrl, login);
        SetValue(kUpdateUrl, update);
        SetValue(kHomepage, home);
        SetValue(kSupportUrl, support);
        SetValue(kDownVersion, down);
        SetValue(kLogUrl, log);
        SetValue(kLogAmount, amount);
        SetValue(kLogUpdateTime, updateTime);
    }
    return true;
}

bool IsPurchaseEnabled() {
    Configure* configure = xsingleton<Configure>::GetInstance();
    std::string version = configure->GetVpnConfig()->GetVersion();
    std::string storeCheck = configure->GetUrlConfig()->GetStoreCheck();
    // The version is searched for as plain text: "1.15" is found in "1.14;1.15" and turns
    // purchasing off, while "1.16" is not found and leaves it on. An empty store-check text, as in
    // a record filled only from the cache, also means off.
    return !version.empty() && !storeCheck.empty() && storeCheck.find(version) == std::string::npos;
}
