#pragma once
#include <windows.h>
#include <string>

// Overrides of the built-in settings: a value of the setting's name under
// HKCU\Software\VexaForWindows\Settings (REG_SZ or REG_DWORD). Each caller reads its
// setting once and keeps it; an absent or unreadable value yields the built-in default.
namespace settings {

// Narrow text in the ANSI code page. A REG_DWORD value reads as its decimal text.
std::string ReadText(const char* name, const std::string& builtIn);
// A REG_DWORD, or a REG_SZ holding a decimal number.
DWORD ReadNumber(const char* name, DWORD builtIn);

}  // namespace settings
