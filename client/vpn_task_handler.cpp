#include "client/vpn_task_handler.h"

#include "foundation/xtask.h"

bool vpnTaskHandler::PostTask(XTask* task) {
    if (postFunction != nullptr)
        postFunction(task);
    else
        delete task;  // no worker to own it
    return true;
}

bool vpnTaskHandler::OnTaskSucceeded(XTask*) { return true; }
bool vpnTaskHandler::OnTaskFailed(XTask*) { return true; }
bool vpnTaskHandler::OnTaskEmpty(XTask*) { return true; }
