/*
 * Stores named values under one fixed registry key, encrypting the password on its way in and
 * decrypting it on its way out. Other names go straight to the Registry base class.
 */
#include "foundation/reg_cache.h"

#include "foundation/user_protect.h"

namespace {

constexpr char kSecretName[] = "password";

}  // namespace

RegCache::RegCache() { EnsureKey(kKey); }

bool RegCache::SetValue(const std::string& name, const std::string& text) {
    // An empty password skips protection and reaches SetString, which deletes the value.
    if (name == kSecretName && !text.empty()) {
        std::string blob;
        if (!ProtectForUser(text, blob)) return false;  // never store the secret in the clear
        return SetBinary(kKey, name, blob);
    }
    return SetString(kKey, name, text);
}

bool RegCache::GetValue(const std::string& name, std::string& text) {
    if (name != kSecretName) return GetString(kKey, name, text);
    std::string data;
    DWORD type = REG_NONE;
    if (!GetRaw(kKey, name, data, type)) return false;
    // The stored type tells the two forms apart: binary is protected data, the rest is read as
    // plain text.
    if (type == REG_BINARY) {
        // Another user's or machine's data reads as absent.
        return UnprotectForUser(data, text);
    }
    return GetString(kKey, name, text);
}

bool RegCache::DeleteValue(const std::string& name) { return SetString(kKey, name, std::string()); }
