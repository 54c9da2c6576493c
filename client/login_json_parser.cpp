/*
 * Turns a sign-in answer into a User and server groups, or into an ErrorInfo with the text to
 * show. Parse goes in stages: the status, then the numbers and credentials into local structs,
 * then the User, whose setters persist, so the checks that can refuse the account come before it.
 * Groups are read last, and an answer that yields none still succeeds.
 */
#include "client/login_json_parser.h"

#include "client/answer_rules.h"
#include "client/json_reader.h"
#include "foundation/random_value.h"

const char* const kUnreadableAnswerText = "解析失敗，請聯系客服";

namespace {

// The 32-bit numbers of an accepted answer, read before anything of it is stored: one
// outside 32 bits makes the whole answer unreadable.
struct UserNumbers {
    int32_t enabled = 0;
    int32_t versionEvaluation = 0;
};

bool ReadUserNumbers(const JsonValue& info, UserNumbers& numbers) {
    // An absent field reads as 0 and passes; a number such as 2147483648 in either one fails the
    // answer.
    return info["enableuser"].GetInt32(numbers.enabled) && info["version_evaluation"].GetInt32(numbers.versionEvaluation);
}

// The account name and password of an accepted answer, deciphered. The user's setters
// persist them at once, over the remembered ones: an answer without both (no "info", or
// fields that do not decipher) is malformed, and nothing of it is written.
struct Credentials {
    std::string userName;
    std::string password;
};

bool ReadCredentials(const JsonValue& info, Credentials& credentials) {
    credentials.userName = DecryptResponseValue(info["userid"].AsText());
    credentials.password = DecryptResponseValue(info["password"].AsText());
    return !credentials.userName.empty() && !credentials.password.empty();
}

void ReadUser(const JsonValue& info, const UserNumbers& numbers, const Credentials& credentials, User& user) {
    user.SetUserName(credentials.userName);
    user.SetPassword(credentials.password);
    user.SetPlanId(info["srvid"].AsText());
    user.SetPlanName(DecodeEscapes(info["srvname"].AsText()));
    user.SetEnabled(numbers.enabled);
    user.SetStartTime(info["startime"].AsText());
    user.SetExpiration(info["expiration"].AsText());
    user.SetLimitExpiration(info["limitexpiration"].AsText());
    user.SetSessionId(info["sessionid"].AsText());
    user.SetDns(info["dns"].AsText());
    user.SetDownLimit(info["downlimit"].AsText());
    // Needs a JSON number: digits sent in quotes would read as 0.
    user.SetAvailable(info["availabletraffic"].AsInt64());
    user.SetVersionEvaluation(numbers.versionEvaluation);
    // Compared as text, so only the string "1" gives 1; a JSON number 1 reads as empty text and
    // gives 0.
    user.SetVip(info["isvip"].AsText() == "1" ? 1 : 0);
}

SServer ReadServer(const JsonValue& nas, const std::string& checkConn) {
    SServer server;
    server.SetId(nas["id"].AsText());
    server.SetShortName(nas["shortname"].AsText());
    // The fields that need deciphering are read once and kept in both forms: deciphered through
    // the plain setters, and as received through the SetRaw ones.
    const std::string rawHost = nas["nasname"].AsText();
    const std::string rawPorts = nas["ports"].AsText();
    const std::string rawSecret = nas["secret"].AsText();
    const std::string rawPassword = nas["starospassword"].AsText();
    const std::string rawLocalPort = nas["local_port"].AsText();
    server.SetHost(DecryptResponseValue(rawHost));
    server.SetPorts(DecryptResponseValue(rawPorts));
    server.SetSecret(DecryptResponseValue(rawSecret));
    server.SetStarosPassword(DecryptResponseValue(rawPassword));
    server.SetLocalPort(DecryptResponseValue(rawLocalPort));
    server.SetSsrProtocol(nas["ssrProtocol"].AsText());
    server.SetSsrObfs(nas["ssrObfs"].AsText());
    server.SetSsrObfsParam(nas["ssrObfsParam"].AsText());
    server.SetCheckConn(checkConn);
    server.SetRawNasName(rawHost);
    server.SetRawPorts(rawPorts);
    server.SetRawSecret(rawSecret);
    server.SetRawStarosPassword(rawPassword);
    server.SetRawLocalPort(rawLocalPort);
    server.SetValid(true);
    return server;
}

// False for a group without servers, which is left out.
bool ReadGroup(const JsonValue& element, ServerGroupA& group) {
    group.SetVip(element["vip"].AsText());
    group.SetGroupId(element["groupid"].AsText());
    group.SetImageUrl(element["image"].AsText());
    group.SetGroupName(DecodeEscapes(element["groupname"].AsText()));
    group.SetSsr(element["ssr"].AsText());
    // The setting belongs to the group and is copied into each of its servers; the "nas" elements
    // are not asked for it.
    const std::string checkConn = element["ischeckconn"].AsText();
    group.SetCheckConn(checkConn);

    std::vector<SServer> candidates;
    const JsonValue nas = element["nas"];
    for (size_t i = 0; i < nas.Size(); ++i) candidates.push_back(ReadServer(nas.At(i), checkConn));
    // The group is already partly filled here, so the caller has to discard it on false, as Parse
    // does.
    if (candidates.empty()) return false;
    if (candidates.size() == 1) {
        group.SetServer(candidates.front());
    } else {
        RandomValue random;
        // The result is used as an index, so with three candidates it has to be 0, 1 or 2. The
        // servers not picked are dropped, and another parse of the same answer may pick
        // differently.
        group.SetServer(candidates[random.Random(static_cast<int>(candidates.size()))]);
    }
    group.SetValid(true);
    return true;
}

// Returns false so that Parse can fill the error and leave in one statement. The kind is not set
// here.
bool Fail(ErrorInfo* error, const std::string& text) {
    error->SetCode(0);
    error->SetMessage(text);
    error->SetSuccess(false);
    return false;
}

}  // namespace

bool LoginJsonParser::Parse(const std::string& answer, User* user, std::vector<ServerGroupA>& groups,
                            ErrorInfo* error) {
    // Set before anything can fail, so every failure below carries it; on success it is the only
    // field of `error` that changes.
    error->SetKind(ErrorKindLogin);
    try {
        JsonValue root;
        int32_t status = 0;
        if (!ReadJsonObject(answer, root) || !root["status"].GetInt32(status)) return Fail(error, kUnreadableAnswerText);
        // A missing "status" also reads as 0 and is treated as a refusal, not as an unreadable
        // answer.
        if (status == 0) return Fail(error, DecodeEscapes(root["errorcode"].AsText()));
        const JsonValue info = root["info"];
        UserNumbers numbers;
        Credentials credentials;
        // A missing "info" would pass ReadUserNumbers with zeros, so the object test comes first.
        if (!info.IsObject() || !ReadUserNumbers(info, numbers) || !ReadCredentials(info, credentials))
            return Fail(error, kUnreadableAnswerText);
        ReadUser(info, numbers, credentials, *user);
        const JsonValue list = root["servergroup"];
        for (size_t i = 0; i < list.Size(); ++i) {
            ServerGroupA group;
            // Groups are appended, so entries already in the caller's vector stay in front.
            if (ReadGroup(list.At(i), group)) groups.push_back(group);
        }
        return true;
    } catch (...) {
        return Fail(error, kUnreadableAnswerText);
    }
}
