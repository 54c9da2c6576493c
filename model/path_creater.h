#pragma once

class PathStore;

// Fills a PathStore with the working folder and its paths and creates the download
// folder.
class PathCreater {
public:
    virtual ~PathCreater() = default;
    // False for no store.
    bool CreatePaths(PathStore* store);
};
