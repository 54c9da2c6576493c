#pragma once
#include <mutex>
#include <string>

// The agent's daily log in its working folder: "vpnagent-YYYY-MM-DD.log", one line per
// event, each starting with the local time. Never traffic content, never a password.
class AgentLog {
public:
    explicit AgentLog(std::wstring folder);

    void Write(const std::string& line);

private:
    std::wstring folder;  // with a trailing backslash, or empty for the current folder
    std::mutex lock;
};
