#pragma once
#include <string>

#include "client/web_task.h"

// Downloads `url` to `tempPath`, unless `finalPath` exists already (then it succeeds at
// once). Success reports OnTaskEmpty, failure OnTaskFailed; the owner moves or deletes
// the temporary file.
class vpnDownTask : public webTask {
public:
    bool Run() override;
    void AfterRun() override;
    void OnRunException() override;
    bool IsReady() override;

    std::string tempPath;
    std::string finalPath;
};

class DownloadFileTask : public vpnDownTask {};
