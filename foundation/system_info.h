#pragma once
#include <windows.h>
#include <string>

// The facts a version text is made of: T, the true version (from ntdll when it can say),
// and R, what GetVersionExW reports.
struct OsVersionFacts {
    DWORD trueMajor = 0;
    DWORD trueMinor = 0;
    DWORD major = 0;
    DWORD minor = 0;
    DWORD platformId = 0;
    BYTE productType = 0;  // 1: workstation
    WORD nativeArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    bool is64BitOs = false;
};

// The short version text for given facts ("" for versions without a name).
std::wstring OsVersionText(const OsVersionFacts& facts);

// Writes the version text into `buffer` (`units` UTF-16 units, 200 by the callers),
// emptied first and kept zero-terminated; left as it was when the version is unknown.
void GetOsVersionName(wchar_t* buffer, size_t units);

// GetVersionExW's answer with the major, minor and build numbers of ntdll's
// RtlGetNtVersionNumbers when that export exists.
bool GetNtVersionNumbers(OSVERSIONINFOEXW& version);

// A 32-bit process on 64-bit Windows (shlwapi IsOS(OS_WOW6432)).
bool IsOs64Bit();

// The first Ethernet adapter's address, else the first wireless one, as upper-case hex
// without separators; `address` is untouched when there is neither. Always true.
bool GetMacAddress(std::string& address);

// The choice GetMacAddress makes over an adapter list; "" when it holds neither kind.
std::string ChooseAdapterAddress(const struct _IP_ADAPTER_INFO* list);
