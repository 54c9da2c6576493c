#pragma once
#include <string>

#include "foundation/cache.h"
#include "model/model_base.h"

class CacheDB;

// The device identifier: the network adapter address, kept in the cache row "devicecode".
class DeviceCode : public ModelBase, public Cache {
public:
    explicit DeviceCode(CacheDB* db = nullptr) : Cache(db) {}
    DeviceCode(const DeviceCode&) = default;
    DeviceCode& operator=(const DeviceCode&) = default;

    // A missing cached code is generated and saved, and the load still reports false.
    bool LoadFromCache() override;
    bool SaveToCache() override;
    // Takes the adapter address; false (record unchanged) when it cannot be read.
    bool Generate();

    void SetCode(const std::string& text);
    std::string GetCode() const { return code; }
    // What the service and the support page know the device by.
    std::string GetCodeWithSuffix() const { return code + "vexa"; }

private:
    std::string code;
};
