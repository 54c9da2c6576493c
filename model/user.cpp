/*
 * Keeps the account record in step with two stores, the registry and the cache table, which use
 * the same value names. Name and password go through setters that write at once, so CopyFrom and
 * LoadFromCache persist them as a side effect, while the plan fields live only in memory. Expiry
 * is decided by comparing time texts, and the methods that update a state report whether it
 * changed.
 */
#include "model/user.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kUserName[] = "username";
constexpr char kPassword[] = "password";

std::string FormatLocalNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[64];
    // Zero padding keeps each field at a fixed width, so comparing two such texts as strings
    // compares the times. Unpadded, "9" would sort after "10".
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

}  // namespace

User::User(CacheDB* db) : Cache(db) {}

void User::Persist(const char* name, const std::string& text) {
    RegCache::SetValue(name, text);
    if (database) Cache::SetValue(name, text);
}

void User::SetUserName(const std::string& text) {
    userName = text;
    Persist(kUserName, text);
}

void User::SetPassword(const std::string& text) {
    password = text;
    Persist(kPassword, text);
}

bool User::CopyFrom(const ModelBase* source) {
    const User* other = dynamic_cast<const User*>(source);
    if (!other) return false;
    // The source may be this very record (a copy handed back to the store).
    const User from = *other;
    // The setters are used instead of plain assignment so that the new pair reaches this record's
    // stores, whatever stores the source has.
    SetUserName(from.userName);
    SetPassword(from.password);
    planName = from.planName;
    planId = from.planId;
    startTime = from.startTime;
    expiration = from.expiration;
    limitExpiration = from.limitExpiration;
    vip = from.vip;
    downLimit = from.downLimit;
    availableBytes = from.availableBytes > 0 ? from.availableBytes : 0;
    versionEvaluation = from.versionEvaluation;
    sessionId = from.sessionId;
    dns = from.dns;
    // Must follow the two fields it reads. A plan text of "0" with 0 bytes left gives 0, "0" with
    // 500 bytes gives 1, and any other text, even an empty one, gives 1.
    enabled = (limitExpiration != "0" || availableBytes > 0) ? 1 : 0;
    return true;
}

bool User::LoadFromCache() {
    std::string name;
    std::string secret;
    if (database) {
        Cache::GetValue(kUserName, name);
        Cache::GetValue(kPassword, secret);
    }
    // A pair counts only when both halves are present. Half a pair is dropped, so a cached name is
    // not combined with a password from the registry.
    if (name.empty() || secret.empty()) {
        name.clear();
        secret.clear();
        RegCache::GetValue(kUserName, name);
        RegCache::GetValue(kPassword, secret);
        if (name.empty() || secret.empty()) return false;
        Cache::ClearValue(kUserName);
        Cache::ClearValue(kPassword);
    }
    // The setters write the registry too, so a pair that came from the cache also replaces the one
    // there.
    SetUserName(name);
    SetPassword(secret);
    SetValid(true);
    return true;
}

bool User::SaveToCache() {
    // An incomplete pair is refused before either store is touched.
    if (userName.empty() || password.empty()) return false;
    RegCache::SetValue(kUserName, userName);
    Cache::SetValue(kUserName, userName);
    RegCache::SetValue(kPassword, password);
    Cache::SetValue(kPassword, password);
    return true;
}

bool User::ClearCache() {
    RegCache::DeleteValue(kUserName);
    RegCache::DeleteValue(kPassword);
    return true;
}

bool User::UpdateExpired() { return UpdateExpiredAt(FormatLocalNow()); }

bool User::UpdateExpiredAt(const std::string& now) {
    bool nowExpired = false;
    // Works only while both texts share the padded format. An expiration equal to now has not yet
    // expired, an empty one counts as expired, and a record that is not valid is reported as not
    // expired.
    if (valid) nowExpired = std::strcmp(expiration.c_str(), now.c_str()) < 0;
    const bool changed = nowExpired != expired;
    expired = nowExpired;
    return changed;
}

bool User::SetExpired(bool value) {
    const bool changed = value != expired;
    expired = value;
    return changed;
}

// The value stands until the next CopyFrom, which computes it again from the plan and the
// remaining traffic.
bool User::SetEnabled(int32_t value) {
    const bool changed = value != enabled;
    enabled = value;
    return changed;
}
