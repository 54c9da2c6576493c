#include "client/catalogue_handlers.h"

#include "client/task_runners.h"
#include "client/vpn_down_task.h"
#include "model/path_util.h"

DownloadFileManager::DownloadFileManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, &PostTaskToPool) {}

void DownloadFileManager::Start(const std::string& url, const std::string& finalPath, const std::string& tempPath) {
    auto* task = new DownloadFileTask();
    task->url = url;
    task->finalPath = finalPath;
    task->tempPath = tempPath;
    task->SetListener(this);
    PostTask(task);
}

// A file in place already stays as it is: the move never replaces one.
bool DownloadFileManager::OnTaskEmpty(XTask* base) {
    auto* task = static_cast<vpnDownTask*>(base);
    MoveFileA(task->tempPath.c_str(), task->finalPath.c_str());
    return true;
}

bool DownloadFileManager::OnTaskFailed(XTask* base) {
    auto* task = static_cast<vpnDownTask*>(base);
    if (!task->tempPath.empty()) DeleteFilePath(task->tempPath);
    return true;
}
