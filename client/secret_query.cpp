/*
 * Joins the three parts without adding separators; 1023 plain bytes still pass, 1024 give the
 * empty string.
 */
#include "client/secret_query.h"

#include "foundation/des_cipher.h"

namespace {
constexpr size_t kMaxPlainQuery = 1023;
}  // namespace

std::string BuildSecretUrl(const std::string& baseUrl, const char* endpoint, const std::string& plainQuery) {
    if (plainQuery.size() > kMaxPlainQuery) return std::string();
    return baseUrl + endpoint + DesEncryptToHex(plainQuery);
}
