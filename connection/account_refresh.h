#pragma once
#include <atomic>
#include <string>

class IDataStore;

// The background refresh of the account's service fields from the sign-in service.
enum class RefreshOutcome {
    Skipped,         // no account, credentials or sign-in address
    TransferFailed,  // the request did not complete
    Refused,         // "status" 0: nothing changes
    Unreadable,      // the answer is not a JSON object, or an accepted one holds no "info"
    Applied,         // the stored account holds the new fields
};

// The request URL for the stored account; empty when the account or the address is missing.
std::string BuildRefreshUrl(const std::string& userName, const std::string& password, const std::string& loginUrl);

// Reads an answer (the trailer cut applies) into the stored account.
RefreshOutcome ApplyRefreshAnswer(IDataStore* store, const std::string& answer);

// The whole refresh: request, then answer. A transfer under way when `giveUp` (when
// given) turns true ends at once and fails, and the account is left as it is.
RefreshOutcome RefreshUserData(IDataStore* store, const std::string& loginUrl,
                               const std::atomic<bool>* giveUp = nullptr);
