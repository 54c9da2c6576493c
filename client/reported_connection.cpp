/*
 * Switches the window's upload timer for one connection, posting under the lock so that a start
 * for an ended connection cannot follow its stop.
 */
#include "client/reported_connection.h"

#include "client/messages.h"
#include "foundation/message_sender.h"

bool ReportedConnection::StartUploadTimer(uint32_t connection, int32_t seconds, MessageSender& poster) {
    std::lock_guard<std::mutex> guard(lock);
    if (!up || connection != number) return false;
    poster.Post(WM_SET_UPLOAD_TIMER, 1, seconds);
    return true;
}

void ReportedConnection::End(MessageSender& poster) {
    std::lock_guard<std::mutex> guard(lock);
    up = false;
    poster.Post(WM_SET_UPLOAD_TIMER, 0, 0);
}
