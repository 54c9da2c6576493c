#include "ui/app/process_singleton.h"

std::string InstanceObjectName(const char* prefix) {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path);
    const size_t slash = file.rfind('\\');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    std::string name = std::string(prefix) + file;
    for (char& c : name)
        if (c == '.' || c == ':' || c == '\\') c = '_';
    return name;
}

ProcessSingleton::~ProcessSingleton() { Close(); }

void ProcessSingleton::Close() {
    if (mutex) CloseHandle(mutex);
    mutex = nullptr;
}

bool ProcessSingleton::Create(const char* prefix) {
    mutex = CreateMutexA(nullptr, FALSE, InstanceObjectName(prefix).c_str());
    lastError = GetLastError();
    return mutex != nullptr && lastError != ERROR_ALREADY_EXISTS;
}

ProcessLifetime::~ProcessLifetime() {
    if (owned) ReleaseMutex(mutex.Get());
}

bool ProcessLifetime::Hold(const char* prefix, DWORD milliseconds) {
    if (mutex) return owned;
    mutex.Reset(CreateMutexA(nullptr, FALSE, (InstanceObjectName(prefix) + "_life").c_str()));
    if (!mutex) return true;
    // An earlier copy that ended without letting go leaves the mutex abandoned: it is ours.
    const DWORD waited = WaitForSingleObject(mutex.Get(), milliseconds);
    owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    return owned;
}
