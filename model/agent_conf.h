#pragma once
#include <functional>
#include <mutex>
#include <string>

// Where the agent's configuration file is, as the connection layer knows it. Until a
// provider is installed the path is empty and nothing touches the file.
using AgentConfPathProvider = std::function<std::string()>;
void SetAgentConfPathProvider(AgentConfPathProvider provider);
std::string GetAgentConfPath();

// Held around every read-modify-write of the agent's configuration file, by every
// writer in the process.
std::mutex& AgentConfFileLock();

// A host that may go into the agent's skip-proxy list: letters, digits, ".", "-" and
// ":" only, so it can add neither a line, a key nor a section to the file.
bool IsSkipProxyHost(const std::string& host);

// Appends "," + host to [General] skip-proxy of the file unless the host occurs in the
// value already (an empty host always does). A host that is not a plain host name, or a
// value that could not be read whole, leaves the file alone. True when the host is
// listed afterwards.
bool AddHostToSkipProxy(const std::string& confPath, const std::string& host);
