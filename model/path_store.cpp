/*
 * Turns a URL or name into the final and temporary paths of its download.
 */
#include "model/path_store.h"

#include "model/path_util.h"

bool PathStore::MakeDownloadPaths(const std::string& urlOrName, std::string& finalPath, std::string& tempPath) const {
    // Separators become underscores, so "a/b.png" gives a_b.png and temp_a_b.png, both directly
    // inside tempCacheDir.
    std::string name = MakeSafeFileName(urlOrName);
    finalPath = tempCacheDir + name;
    tempPath = tempCacheDir + "temp_" + name;
    return true;
}
