#include "agent/connection_list.h"

#include "agent/client_connection.h"

void ConnectionList::Add(ClientConnection* connection) {
    connection->previous = nullptr;
    connection->next = first;
    if (first) first->previous = connection;
    first = connection;
    ++count;
}

void ConnectionList::Remove(ClientConnection* connection) {
    if (connection->previous) connection->previous->next = connection->next;
    else first = connection->next;
    if (connection->next) connection->next->previous = connection->previous;
    connection->previous = connection->next = nullptr;
    --count;
}

ClientConnection* ConnectionList::Quietest(DWORD now) const {
    ClientConnection* quietest = nullptr;
    DWORD longest = 0;
    for (ClientConnection* connection = first; connection; connection = connection->next) {
        const DWORD quietFor = connection->QuietFor(now);
        if (!quietest || quietFor > longest) {
            quietest = connection;
            longest = quietFor;
        }
    }
    return quietest;
}
