/*
 * Adds hosts to the skip-proxy value of the agent's INI file through the Windows profile
 * functions. An installed provider supplies the file's path to whoever asks for it;
 * AddHostToSkipProxy takes a path, then reads the whole value and writes it back longer under one
 * lock shared by the process.
 */
#include "model/agent_conf.h"

#include <windows.h>
#include <vector>

namespace {

constexpr char kSection[] = "General";
constexpr char kKey[] = "skip-proxy";
constexpr DWORD kFirstBuffer = 4096;
constexpr DWORD kLargestBuffer = 1 << 20;

AgentConfPathProvider& Provider() {
    static AgentConfPathProvider provider;
    return provider;
}

// The whole value, or false when it did not fit the largest buffer.
bool ReadSkipProxy(const std::string& path, std::string& value) {
    for (DWORD size = kFirstBuffer; size <= kLargestBuffer; size *= 2) {
        std::vector<char> buffer(size, '\0');
        DWORD n = GetPrivateProfileStringA(kSection, kKey, "", buffer.data(), size, path.c_str());
        // A cut-off value returns size - 1, and so does one of exactly that length: 4095
        // characters cause another round with 8192 bytes.
        if (n < size - 1) {
            value.assign(buffer.data(), n);
            return true;
        }
    }
    return false;
}

}  // namespace

void SetAgentConfPathProvider(AgentConfPathProvider provider) { Provider() = std::move(provider); }

std::string GetAgentConfPath() {
    const AgentConfPathProvider& provider = Provider();
    // Calling an empty std::function would throw.
    return provider ? provider() : std::string();
}

std::mutex& AgentConfFileLock() {
    static std::mutex lock;
    return lock;
}

bool IsSkipProxyHost(const std::string& host) {
    if (host.empty()) return false;
    for (char c : host) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
                  c == ':';
        if (!ok) return false;
    }
    return true;
}

bool AddHostToSkipProxy(const std::string& confPath, const std::string& host) {
    if (confPath.empty()) return false;
    if (host.empty()) return true;
    if (!IsSkipProxyHost(host)) return false;
    std::lock_guard<std::mutex> guard(AgentConfFileLock());
    std::string value;
    // Writing replaces the whole value, so one read only in part would lose its tail. An empty
    // value becomes a comma and the host.
    if (!ReadSkipProxy(confPath, value)) return false;
    if (value.find(host) != std::string::npos) return true;
    std::string updated = value + "," + host;
    return WritePrivateProfileStringA(kSection, kKey, updated.c_str(), confPath.c_str()) != FALSE;
}
