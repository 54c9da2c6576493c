#pragma once
#include <string>

// Secrets kept for the current Windows user only (the platform's per-user data
// protection). Blobs are binary and may hold zero bytes.
bool ProtectForUser(const std::string& plain, std::string& blob);
bool UnprotectForUser(const std::string& blob, std::string& plain);

// The same as text, for stores that keep text: a short marker followed by the blob in
// lower-case hexadecimal.
std::string ProtectForUserAsText(const std::string& plain);
bool IsProtectedText(const std::string& text);
// False when the text is not in the protected form or cannot be unprotected.
bool UnprotectTextForUser(const std::string& text, std::string& plain);
