#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tools/drive/owned_handle.h"

// Starts `commandLine` (its program's folder as the working folder) on the named desktop
// (an empty name: this process's desktop). The process handle, or an empty one.
OwnedHandle StartOnDesktop(const std::wstring& desktop, const std::wstring& program, const std::wstring& commandLine,
                           DWORD& processId);

// Image names ("VexaVPN.exe") of the running processes.
std::vector<std::wstring> RunningImageNames();

// Ends every process of that image name (not case-sensitive); the number ended.
int EndProcessesNamed(const std::wstring& imageName);
