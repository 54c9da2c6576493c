/*
 * Moves the device identifier between memory and its cache row, falling back to the network
 * adapter address when the row yields nothing.
 */
#include "model/device_code.h"

#include "foundation/system_info.h"

namespace {

constexpr char kDeviceCode[] = "devicecode";

}  // namespace

void DeviceCode::SetCode(const std::string& text) {
    code = text;
    SetValid(!text.empty());
}

bool DeviceCode::LoadFromCache() {
    std::string cached;
    if (!GetValue(kDeviceCode, cached) || cached.empty()) {
        // When the adapter cannot be read the record stays as it was, and SaveToCache then writes
        // nothing unless an earlier code is still valid.
        Generate();
        SaveToCache();
        return false;
    }
    code = cached;
    SetValid(true);
    return true;
}

bool DeviceCode::SaveToCache() {
    if (!valid || code.empty()) return false;
    SetValue(kDeviceCode, code);
    return true;
}

bool DeviceCode::Generate() {
    std::string address;
    if (!GetMacAddress(address)) return false;
    SetCode(address);
    return true;
}
