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
    User user = store->GetUser();
    user.SetPlanId(info["srvid"].AsText());
    user.SetPlanName(DecodeEscapes(info["srvname"].AsText()));
    user.SetExpiration(info["expiration"].AsText());
    user.SetLimitExpiration(info["limitexpiration"].AsText());
    user.SetDownLimit(info["downlimit"].AsText());
    user.SetAvailable(info["availabletraffic"].AsInt64());
    user.SetVip(info["isvip"].AsText() == "1" ? 1 : 0);
    store->SetUser(user);
    return RefreshOutcome::Applied;
}

RefreshOutcome RefreshUserData(IDataStore* store, const std::string& loginUrl) {
    const User user = store->GetUser();
    const std::string url = BuildRefreshUrl(user.GetUserName(), user.GetPassword(), loginUrl);
    if (url.empty()) return RefreshOutcome::Skipped;
    std::string answer;
    if (CurlHttpGet(url, answer) != 0) return RefreshOutcome::TransferFailed;
    return ApplyRefreshAnswer(store, answer);
}
