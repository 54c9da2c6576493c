/*
 * Passes a record's values to and from its CacheDB, sending a non-empty secret through the
 * per-user protection on its way in. Without a database these calls return false.
 */
#include "foundation/cache.h"

#include "foundation/cache_db.h"
#include "foundation/user_protect.h"

namespace {

constexpr char kSecretKey[] = "password";

}  // namespace

bool Cache::SetValue(const std::string& key, const std::string& value) {
    if (database == nullptr) return false;
    if (key == kSecretKey && !value.empty()) {
        std::string protectedText = ProtectForUserAsText(value);
        if (protectedText.empty()) return false;  // never store the secret in the clear
        return database->UpdateValue(key, protectedText);
    }
    return database->UpdateValue(key, value);
}

bool Cache::GetValue(const std::string& key, std::string& value) {
    if (database == nullptr) return false;
    std::string stored;
    if (!database->GetValue(key, stored)) return false;
    if (key == kSecretKey && IsProtectedText(stored)) {
        // Another user's or machine's secret reads as absent.
        return UnprotectTextForUser(stored, value);
    }
    value = stored;
    return true;
}

bool Cache::ClearValue(const std::string& key) {
    if (database == nullptr) return false;
    // Empties the row instead of deleting it: UpdateValue changes existing rows only, so a deleted
    // one would take no value until CreateTable seeded it again.
    return database->UpdateValue(key, std::string());
}
