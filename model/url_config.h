#pragma once
#include <mutex>
#include <string>

#include "foundation/cache.h"
#include "model/model_base.h"

// The addresses and switches the address service sends, cached so that a later start
// can sign in before the service answers. The texts are guarded by the record's own
// lock: the store writes them on a worker while windows and tasks read copies.
class UrlConfig : public ModelBase, public Cache {
public:
    UrlConfig() = default;
    ~UrlConfig() override = default;

    // Copies every field of another UrlConfig (not the flags), lists the login host in
    // the agent's skip-proxy and saves to the cache. False for none.
    bool CopyFrom(const ModelBase* source) override;
    bool LoadFromCache() override;
    bool SaveToCache() override;
    void AddLoginHostToSkipProxy();

    std::string GetLoginUrl() const;
    std::string GetDownVersion() const;
    std::string GetUpdateUrl() const;
    std::string GetHomepage() const;
    std::string GetSupportUrl() const;
    std::string GetLogUrl() const;
    std::string GetLogUpdateTime() const;
    std::string GetLogAmount() const;
    std::string GetStoreCheck() const;
    float GetTrafficMultiple() const;

    void SetLogUrl(const std::string& text);
    void SetLogUpdateTime(const std::string& text);
    void SetLogAmount(const std::string& text);
    void SetStoreCheck(const std::string& text);
    // The deciphered factor text; a value that is not a number from 0 to
    // kLargestTrafficMultiple (a negative one, "inf", "nan") becomes 1.0.
    void SetTrafficMultipleText(const std::string& text);
    static constexpr double kLargestTrafficMultiple = 100.0;

    // Assigned directly by the answer parser on its own record.
    std::string loginUrl;
    std::string downVersion;
    std::string updateUrl;
    std::string homepage;
    std::string supportUrl;
    std::string logUrl;
    std::string logUpdateTime;
    std::string logAmount;
    float trafficMultiple = 1.0f;
    std::string storeCheck;

private:
    std::string Read(const std::string& field) const;
    mutable std::mutex lock;
};

// Purchasing is on when the client version and the store-check text are both set and
// the version does not occur in the store-check text.
bool IsPurchaseEnabled();
