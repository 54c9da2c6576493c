#pragma once
#include <cstdint>
#include <string>

#include "foundation/cache.h"
#include "foundation/reg_cache.h"
#include "model/model_base.h"
#include "model/user_traffic.h"

class CacheDB;

// The signed-in account. The name and the password persist the moment they are set: to
// the registry always, and to the cache table when the record has a database (the
// stored record has one; the parsers' temporary records have none).
class User : public ModelBase, public Cache, public RegCache, public UserTraffic {
public:
    explicit User(CacheDB* db = nullptr);
    User(const User&) = default;
    User& operator=(const User&) = default;

    // Name, password and the service fields; the enabled number is recomputed here, and
    // the flags, the expired state and the connection's traffic are kept.
    bool CopyFrom(const ModelBase* source) override;
    // Prefers the cached pair; falls back to the registry pair and moves it into the cache.
    bool LoadFromCache() override;
    bool SaveToCache() override;
    // Deletes the two registry values; the cache rows stay.
    bool ClearCache() override;

    void SetUserName(const std::string& text);
    void SetPassword(const std::string& text);
    std::string GetUserName() const { return userName; }
    std::string GetPassword() const { return password; }

    // Recomputes the expired state from the local time; true when it changed.
    bool UpdateExpired();
    // The same against a given "%04d-%02d-%02d %02d:%02d:%02d" time text.
    bool UpdateExpiredAt(const std::string& now);
    bool IsExpired() const { return expired; }
    bool SetExpired(bool value);

    int32_t GetEnabled() const { return enabled; }
    bool SetEnabled(int32_t value);
    void SetVip(int32_t value) { vip = value; }
    bool IsVip() const { return vip != 0; }
    int32_t GetVip() const { return vip; }
    void SetVersionEvaluation(int32_t value) { versionEvaluation = value; }
    int32_t GetVersionEvaluation() const { return versionEvaluation; }

    void SetPlanName(const std::string& text) { planName = text; }
    void SetPlanId(const std::string& text) { planId = text; }
    void SetStartTime(const std::string& text) { startTime = text; }
    void SetExpiration(const std::string& text) { expiration = text; }
    void SetLimitExpiration(const std::string& text) { limitExpiration = text; }
    void SetDownLimit(const std::string& text) { downLimit = text; }
    void SetSessionId(const std::string& text) { sessionId = text; }
    void SetDns(const std::string& text) { dns = text; }
    std::string GetPlanName() const { return planName; }
    std::string GetPlanId() const { return planId; }
    std::string GetStartTime() const { return startTime; }
    std::string GetExpiration() const { return expiration; }
    std::string GetLimitExpiration() const { return limitExpiration; }
    std::string GetDownLimit() const { return downLimit; }
    std::string GetSessionId() const { return sessionId; }
    std::string GetDns() const { return dns; }

private:
    // Registry first, then the cache row when there is a database.
    void Persist(const char* name, const std::string& text);

    std::string userName;
    std::string password;
    std::string planName;
    std::string planId;
    std::string startTime;
    std::string expiration;       // local "%04d-%02d-%02d %02d:%02d:%02d"
    std::string limitExpiration;  // "1" time-limited plan, "0" traffic-limited plan
    std::string downLimit;
    std::string sessionId;
    int32_t enabled = 0;
    std::string dns;
    int32_t vip = 0;
    int32_t versionEvaluation = 0;
    bool expired = false;
};
