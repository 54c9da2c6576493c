#pragma once
#include <string>

// Terminates every process whose image name is "vpnagent.exe" or "vpnagent" in any
// letter case; one retry with the debug privilege when access is denied. Failures are
// skipped.
void KillAgentProcesses();

// Whether an image name is one of the agent's.
bool IsAgentImageName(const std::wstring& name);

// Enables SeDebugPrivilege for this process; true when the adjustment call succeeded.
bool EnableDebugPrivilege();

// Starts the program hidden, without arguments, in `folder`; the handles are closed at
// once. True when the process was created.
bool StartHiddenProcess(const std::string& programPath, const std::string& folder);
