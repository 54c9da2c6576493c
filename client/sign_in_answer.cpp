#include "client/sign_in_answer.h"

#include <vector>

#include "client/answer_rules.h"
#include "client/login_json_parser.h"
#include "client/messages.h"
#include "foundation/message_sender.h"
#include "model/data_store.h"

void StoreSignInAnswer(MessageSender& sender, IDataStore* store, const std::string& answer, UINT resultMessage) {
    User user;
    std::vector<ServerGroupA> groups;
    ErrorInfo error;
    if (LoginJsonParser::Parse(CutTrailer(answer), &user, groups, &error)) {
        store->SetUser(user);
        store->SetServerList(groups);
        sender.Post(WM_USER_UPDATED, 0, 0);
        sender.Post(WM_SERVER_GROUPS_UPDATED, 0, 0);
        sender.Post(resultMessage, 1, 0);
    } else {
        store->SetErrorInfo(error);
        sender.Post(resultMessage, 0, 0);
    }
}
