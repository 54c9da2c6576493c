#include "connection/agent_files.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/ansi_text.h"
#include "foundation/unique_handle.h"
#include "model/agent_conf.h"
#include "model/configure.h"
#include "model/path_store.h"

namespace {

HRSRC FindFileResource(HMODULE module, int id) { return FindResourceW(module, MAKEINTRESOURCEW(id), L"FILE"); }

}  // namespace

// True when the file at path holds exactly these bytes.
bool FileHolds(const std::string& path, const void* bytes, DWORD size) {
    const UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER existing{};
    if (!GetFileSizeEx(file.Get(), &existing) || existing.QuadPart != size) return false;
    std::vector<char> content(size);
    DWORD read = 0;
    if (!ReadFile(file.Get(), content.data(), size, &read, nullptr) || read != size) return false;
    return std::memcmp(content.data(), bytes, size) == 0;
}

bool WriteResourceToFile(HMODULE module, HRSRC resource, const std::string& path) {
    if (resource == nullptr) return false;
    const DWORD size = SizeofResource(module, resource);
    if (size == 0) return false;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return false;
    // A file that already holds the resource is left alone: rewriting the agent program
    // while an agent starts from it could break that start.
    if (FileHolds(path, bytes, size)) return true;
    const UniqueFileHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
        DWORD written = 0;
        WriteFile(file.Get(), bytes, size, &written, nullptr);
    }
    return true;
}

bool WriteAgentFiles(const PathStore& paths) {
    HMODULE module = GetModuleHandleW(nullptr);
    if (!WriteResourceToFile(module, FindFileResource(module, kAgentProgramResourceId), paths.GetAgentLaunchPath()))
        return false;
    {
        // The template replaces the file whole: no other writer may be half-way through it.
        std::lock_guard<std::mutex> guard(AgentConfFileLock());
        if (!WriteResourceToFile(module, FindFileResource(module, kAgentTemplateResourceId),
                                 paths.GetAgentConfPath()))
            return false;
    }
    // The cache load may have listed the sign-in host in the file we just replaced.
    Configure::GetInstance()->GetUrlConfig()->AddLoginHostToSkipProxy();
    return true;
}
