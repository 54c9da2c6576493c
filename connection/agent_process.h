#pragma once
#include <windows.h>

#include <string>

#include "foundation/unique_handle.h"

// The agent's process: started with a one-time token in its environment, terminated
// only when it is ours. Nothing here asks for privileges beyond the user's own.

// Whether an image name is one of the agent's: "vpnagent.exe" or "vpnagent" in any
// letter case.
bool IsAgentImageName(const std::wstring& name);

// The full path of a running process's program; empty when it cannot be read.
std::wstring ProcessImagePath(DWORD processId);

// Terminates every process with an agent image name whose program is `agentPath` itself
// (an agent left by an earlier run of ours), and waits a moment for each to end. An agent
// started from anywhere else is left alone, and so is one we may not open.
void KillStaleAgents(const std::string& agentPath);

// Terminates the process and waits a moment for it to end.
void TerminateAndWait(HANDLE process);

// Sixteen random bytes as lower-case hexadecimal: what proves that a link connection
// comes from the agent this program started.
std::string NewAgentToken();

// Starts the program hidden, without arguments and without inherited handles, in
// `folder`, with `token` (when not empty) in the variable the agent reads. Returns the
// process handle; invalid when the process could not be created.
UniqueKernelHandle StartAgentProcess(const std::string& programPath, const std::string& folder,
                                     const std::string& token);

// The same without a token; true when the process was created.
bool StartHiddenProcess(const std::string& programPath, const std::string& folder);
