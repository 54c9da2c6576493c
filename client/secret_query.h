#pragma once
#include <string>

// The URL of an enciphered request: base URL, endpoint (ending in "?secret=") and the
// lower-case hexadecimal DES cipher text of the plain query. Empty when the plain query
// is longer than the cipher's 1023 bytes: such a request is not sent.
std::string BuildSecretUrl(const std::string& baseUrl, const char* endpoint, const std::string& plainQuery);
