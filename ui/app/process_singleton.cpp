/*
 * Tells a first running copy from a later one by creating a named mutex and reading the error code
 * it leaves; the handle stays open until Close or destruction.
 */
#include "ui/app/process_singleton.h"

#include <string>

ProcessSingleton::~ProcessSingleton() { Close(); }

void ProcessSingleton::Close() {
    if (mutex) CloseHandle(mutex);
    mutex = nullptr;
}

bool ProcessSingleton::Create(const char* prefix) {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path);
    const size_t slash = file.rfind('\\');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    std::string name = std::string(prefix) + file;
    // A backslash in a mutex name separates a namespace, so such characters are replaced:
    // my.app.exe becomes my_app_exe.
    for (char& c : name)
        if (c == '.' || c == ':' || c == '\\') c = '_';
    mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    // Read at once, before another call replaces it: an existing mutex also yields a valid handle,
    // so only this code shows the difference.
    lastError = GetLastError();
    return mutex != nullptr && lastError != ERROR_ALREADY_EXISTS;
}
