/*
 * Downloads a file to a temporary path and finishes according to the outcome. Start fills the
 * task, then the row's two functions either move the file into place or delete it, so the final
 * name is given only after a successful download.
 */
#include "client/catalogue_handlers.h"

#include "client/task_runners.h"
#include "client/vpn_down_task.h"
#include "model/path_util.h"

namespace {

// A file in place already stays as it is: the move never replaces one.
RequestOutcome MoveIntoPlace(vpnTaskHandler&, XTask& base) {
    auto& task = static_cast<vpnDownTask&>(base);
    MoveFileA(task.tempPath.c_str(), task.finalPath.c_str());
    return RequestOutcome::Nothing();
}

void DeleteTemporaryFile(vpnTaskHandler&, XTask& base) {
    auto& task = static_cast<vpnDownTask&>(base);
    // An empty path names no file, so there is nothing to delete.
    if (!task.tempPath.empty()) DeleteFilePath(task.tempPath);
}

const RequestRow kDownloadFile = {
    .worker = &PostTaskToPool,
    .failureTexts = {},
    .readAnswer = &MoveIntoPlace,
    .afterFailure = &DeleteTemporaryFile,
};

}  // namespace

DownloadFileManager::DownloadFileManager(IDataStore* store, IVpnTaskManager* manager)
    : vpnTaskHandler(store, manager, kDownloadFile) {}

void DownloadFileManager::Start(const std::string& url, const std::string& finalPath, const std::string& tempPath) {
    auto* task = new DownloadFileTask();
    // All three fields must be set before Launch, because a pool thread may start the task at
    // once.
    task->url = url;
    task->finalPath = finalPath;
    task->tempPath = tempPath;
    Launch(task);
}
