#pragma once
#include <string>

// The working folder in the user's temporary folder and the paths of what it holds
// (ANSI code page). Filled once by PathCreater before any reader runs.
class PathStore {
public:
    virtual ~PathStore() = default;

    std::string GetBaseDir() const { return baseDir; }
    std::string GetCacheDbPath() const { return cacheDbPath; }
    std::string GetTempCacheDir() const { return tempCacheDir; }
    std::string GetAgentLaunchPath() const { return agentLaunchPath; }
    std::string GetAgentConfPath() const { return agentConfPath; }

    // Where a download of `urlOrName` ends up, and the temporary file it is written to
    // first, both in the download folder under a safe file name.
    bool MakeDownloadPaths(const std::string& urlOrName, std::string& finalPath, std::string& tempPath) const;

    std::string baseDir;  // with a trailing backslash
    std::string cacheDbPath;
    std::string tempCacheDir;  // with a trailing backslash
    std::string agentLaunchPath;
    std::string agentConfPath;
};
