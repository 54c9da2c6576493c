#include "connection/account_refresh.h"

#include "client/answer_rules.h"
#include "client/json_reader.h"
#include "client/secret_query.h"
#include "foundation/curl_http.h"
#include "foundation/utc_time.h"
#include "model/data_store.h"

std::string BuildRefreshUrl(const std::string& userName, const std::string& password, const std::string& loginUrl) {
    if (userName.empty() || password.empty() || loginUrl.empty()) return std::string();
    const std::string query =
        "userid=" + userName + "&pwd=" + password + "&once=" + GetUtcTimeString() + "&encode=1";
    return BuildSecretUrl(loginUrl, "/login/encrefresh.php?secret=", query);
}

RefreshOutcome ApplyRefreshAnswer(IDataStore* store, const std::string& answer) {
    JsonValue root;
    int32_t status = 0;
    if (!ReadJsonObject(CutTrailer(answer), root) || !root["status"].GetInt32(status)) return RefreshOutcome::Unreadable;
    if (status == 0) return RefreshOutcome::Refused;
    const JsonValue info = root["info"];
    // Accepted, yet without the account: a malformed answer, which must not blank the
    // stored plan.
    if (!info.IsObject()) return RefreshOutcome::Unreadable;
    // Changed and stored back under the user's lock, as one step: a change made in
    // between (a recovered account) is neither lost nor written back stale.
    store->WithUser([&](User& user) {
        User changed = user;
        changed.SetPlanId(info["srvid"].AsText());
        changed.SetPlanName(DecodeEscapes(info["srvname"].AsText()));
        changed.SetExpiration(info["expiration"].AsText());
        changed.SetLimitExpiration(info["limitexpiration"].AsText());
        changed.SetDownLimit(info["downlimit"].AsText());
        changed.SetAvailable(info["availabletraffic"].AsInt64());
        changed.SetVip(info["isvip"].AsText() == "1" ? 1 : 0);
        user.CopyFrom(&changed);
        user.SetValid(true);
        user.SetUpdated(true);
        user.UpdateExpired();
    });
    return RefreshOutcome::Applied;
}

RefreshOutcome RefreshUserData(IDataStore* store, const std::string& loginUrl, const std::atomic<bool>* giveUp) {
    const User user = store->GetUser();
    const std::string url = BuildRefreshUrl(user.GetUserName(), user.GetPassword(), loginUrl);
    if (url.empty()) return RefreshOutcome::Skipped;
    std::string answer;
    if (CurlHttpGet(url, answer, giveUp) != 0) return RefreshOutcome::TransferFailed;
    return ApplyRefreshAnswer(store, answer);
}
