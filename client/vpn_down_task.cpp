#include "client/vpn_down_task.h"

#include "foundation/http_agent.h"

bool vpnDownTask::IsReady() { return !url.empty() && !tempPath.empty(); }

bool vpnDownTask::Run() {
    if (!IsReady()) return false;
    if (GetFileAttributesA(finalPath.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    HttpAgent agent;
    return agent.DownloadToFile(url, tempPath, &AbandonFlag());
}

void vpnDownTask::AfterRun() {
    if (listener == nullptr) return;
    if (IsDone())
        listener->OnTaskEmpty(this);
    else
        listener->OnTaskFailed(this);
}

void vpnDownTask::OnRunException() {
    done = false;
    if (listener != nullptr) listener->OnTaskFailed(this);
}
