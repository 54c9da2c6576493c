#pragma once
#include <windows.h>
#include <string>

class PathStore;

// Resource ids of type "FILE" in the running program.
constexpr int kAgentProgramResourceId = 231;
constexpr int kAgentTemplateResourceId = 177;

// Writes a resource of the module to `path`, replacing the file. False when the resource
// is empty or cannot be loaded; a file that cannot be replaced (an agent of an earlier
// run still runs from it) stays as it is, and that is still success.
bool WriteResourceToFile(HMODULE module, HRSRC resource, const std::string& path);

// Writes the agent program, then (only when that worked) the configuration template, and
// lists the sign-in host in the fresh template's skip-proxy again. True when both
// resources were written.
bool WriteAgentFiles(const PathStore& paths);
