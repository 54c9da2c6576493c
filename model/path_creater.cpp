/*
 * Derives every path in the store from one working folder, so all of them follow when that folder
 * falls back to another name.
 */
#include "model/path_creater.h"

#include "model/configure.h"
#include "model/path_store.h"
#include "model/path_util.h"

bool PathCreater::CreatePaths(PathStore* store) {
    if (store == nullptr) return false;
    const VpnConfig* config = xsingleton<Configure>::GetInstance()->GetVpnConfig();
    std::string base;
    CreateTempSubfolder(config->GetDataFolderName(), base);  // falls back to the temp folder
    store->baseDir = AddTrailingBackslash(base);
    store->cacheDbPath = JoinPath(base, config->GetCacheFileName());
    std::string downloads = JoinPath(base, config->GetTempCacheName());
    // The only folder made here. The cache file and agent paths are just computed, and the working
    // folder itself comes from CreateTempSubfolder.
    CreateDirectoryPath(downloads);
    store->tempCacheDir = AddTrailingBackslash(downloads);
    store->agentLaunchPath = JoinPath(base, config->GetAgentExeName());
    store->agentConfPath = JoinPath(base, config->GetAgentConfName());
    return true;
}
