/*
 * Turns a sign-in answer into stored records, then window messages and an outcome for the handler
 * to tell.
 */
#include "client/sign_in_answer.h"

#include <vector>

#include "client/answer_rules.h"
#include "client/login_json_parser.h"
#include "client/messages.h"
#include "client/vpn_task_handler.h"
#include "client/web_task.h"
#include "model/data_store.h"

RequestOutcome ReadSignInAnswer(vpnTaskHandler& handler, XTask& task) {
    User user;
    std::vector<ServerGroupA> groups;
    ErrorInfo error;
    // A parse failure leaves before the store is touched, so the earlier user and groups stay.
    if (!LoginJsonParser::Parse(CutTrailer(static_cast<webTask&>(task).response), &user, groups, &error))
        return RequestOutcome::Failed(error.GetMessage());
    handler.GetDataStore()->SetUser(user);
    handler.GetDataStore()->SetServerList(groups);
    // Posted after both writes, so a window that reacts at once reads the new records.
    handler.Post(WM_USER_UPDATED, 0, 0);
    handler.Post(WM_SERVER_GROUPS_UPDATED, 0, 0);
    return RequestOutcome::Succeeded();
}
