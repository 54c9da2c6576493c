/*
 * Works out the short Windows version text, whether a 32-bit process runs on 64-bit Windows, and a
 * network adapter's hardware address. GetOsVersionName gathers the version as GetVersionExW
 * reports it and as ntdll gives it, adds the native processor and IsOs64Bit, and leaves the
 * wording to OsVersionText, which makes no system call. GetMacAddress likewise fetches the adapter
 * list and leaves the choice to ChooseAdapterAddress. Functions looked up at run time may be
 * absent, and each such case has a fallback.
 */
#include "foundation/system_info.h"

#include <iphlpapi.h>
#include <vector>

#include "foundation/unique_handle.h"

namespace {

constexpr DWORD kEthernet = 6;        // MIB_IF_TYPE_ETHERNET
constexpr DWORD kWireless = 71;       // IF_TYPE_IEEE80211
constexpr int kIsOsOrdinal = 437;
constexpr DWORD kOsWow6432 = 30;

template <typename F>
F Export(HMODULE module, const char* name) {
    return module != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                             : nullptr;
}

std::string AdapterHex(const IP_ADAPTER_INFO& adapter) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Bounded by the fixed array as well as by the reported length, so a larger length cannot read
    // past the address bytes.
    for (UINT i = 0; i < adapter.AddressLength && i < MAX_ADAPTER_ADDRESS_LENGTH; ++i) {
        // High four bits first, two digits for each byte: 0x0A becomes "0A".
        text += kDigits[adapter.Address[i] >> 4];
        text += kDigits[adapter.Address[i] & 15];
    }
    return text;
}

}  // namespace

// The true version decides Windows 10 and 8.1, because GetVersionExW can report an older system to
// a program whose manifest does not declare support for them; the remaining names go by the
// reported numbers. Spaces are part of the result and differ between branches: 64-bit Windows 10
// gives " win10  64", with two spaces in the middle.
std::wstring OsVersionText(const OsVersionFacts& f) {
    std::wstring text;
    if (f.trueMajor == 10) {
        text = L" win10 ";
        if (f.is64BitOs) text += L" 64";
        return text;
    }
    if (f.trueMajor == 6 && f.trueMinor == 3) {
        text = L"win8.1";
        if (f.is64BitOs) text += L" 64 ";
        return text;
    }
    bool workstation = f.productType == VER_NT_WORKSTATION;
    if (f.platformId == VER_PLATFORM_WIN32_NT && f.major == 6 && f.minor == 0) {
        text += workstation ? L" Vista " : L" Server08 ";
    }
    // Version 5.2 is shared by 64-bit XP and Server 2003, so the product type and the processor
    // tell them apart.
    if (f.major == 5 && f.minor == 2) {
        text += (workstation && f.nativeArchitecture == PROCESSOR_ARCHITECTURE_AMD64) ? L" XP 64"
                                                                                      : L" Server03 ";
    }
    if (f.major == 5 && f.minor == 1) text += L" XP ";
    if (f.major == 6 && f.minor == 1) {
        text += L" win7 ";
        if (f.is64BitOs) text += L" 64 ";
    }
    // Only a workstation is named here; a server reporting 6.2 adds nothing.
    if (workstation && f.major == 6 && f.minor == 2) {
        text += L"win8";
        if (f.is64BitOs) text += L" 64 ";
    }
    return text;
}

bool GetNtVersionNumbers(OSVERSIONINFOEXW& version) {
    version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) return false;
    using RtlGetNtVersionNumbersFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    auto rtl = Export<RtlGetNtVersionNumbersFn>(GetModuleHandleW(L"ntdll.dll"), "RtlGetNtVersionNumbers");
    if (rtl != nullptr) {
        DWORD major = 0, minor = 0, build = 0;
        rtl(&major, &minor, &build);
        version.dwMajorVersion = major;
        version.dwMinorVersion = minor;
        // The high bits hold build-type flags, so only the low 16 are kept: 0xF0004A64 becomes
        // 0x4A64, which is 19044.
        version.dwBuildNumber = build & 0xFFFF;
    }
    return true;
}

void GetOsVersionName(wchar_t* buffer, size_t units) {
    if (buffer == nullptr || units == 0) return;
    OSVERSIONINFOEXW reported = {};
    reported.dwOSVersionInfoSize = sizeof(reported);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&reported))) return;
    OSVERSIONINFOEXW actual = reported;
    GetNtVersionNumbers(actual);

    SYSTEM_INFO system = {};
    using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
    // Under WOW64, GetSystemInfo describes the emulated 32-bit processor. The native call gives
    // the real one, which the 64-bit XP test in OsVersionText depends on.
    auto native = Export<GetNativeSystemInfoFn>(GetModuleHandleW(L"kernel32.dll"), "GetNativeSystemInfo");
    if (native != nullptr) {
        native(&system);
    } else {
        GetSystemInfo(&system);
    }

    OsVersionFacts facts;
    facts.trueMajor = actual.dwMajorVersion;
    facts.trueMinor = actual.dwMinorVersion;
    facts.major = reported.dwMajorVersion;
    facts.minor = reported.dwMinorVersion;
    facts.platformId = reported.dwPlatformId;
    facts.productType = reported.wProductType;
    facts.nativeArchitecture = system.wProcessorArchitecture;
    facts.is64BitOs = IsOs64Bit();

    std::wstring text = OsVersionText(facts);
    // Room for the closing zero is taken off first: 5 units hold at most 4 characters. The check
    // at the top ensures `units` is at least 1, so the subtraction cannot wrap.
    size_t n = text.size() < units - 1 ? text.size() : units - 1;
    text.copy(buffer, n);
    buffer[n] = L'\0';
}

bool IsOs64Bit() {
    HMODULE module = GetModuleHandleW(L"shlwapi.dll");
    // Holds the library only when this call loaded it, and then frees it on return. A module found
    // already loaded is borrowed and must not be freed here.
    UniqueModule loadedHere;
    if (module == nullptr) {
        loadedHere.Reset(LoadLibraryW(L"shlwapi.dll"));
        module = loadedHere.Get();
    }
    if (module == nullptr) {
        SetLastError(ERROR_OLD_WIN_VERSION);
        return false;
    }
    using IsOsFn = BOOL(WINAPI*)(DWORD);
    // The export is found by ordinal, passed in place of a name.
    auto isOs = Export<IsOsFn>(module, MAKEINTRESOURCEA(kIsOsOrdinal));
    bool result = false;
    if (isOs != nullptr) {
        result = isOs(kOsWow6432) != FALSE;
        SetLastError(ERROR_SUCCESS);
    }
    return result;
}

bool GetMacAddress(std::string& address) {
    ULONG size = 0;
    // The call without a buffer only asks for the size, and ERROR_BUFFER_OVERFLOW is the answer
    // that supplies it. Any other answer leaves `address` alone.
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return true;
    std::vector<unsigned char> buffer(size);
    auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(list, &size) != ERROR_SUCCESS) return true;
    std::string chosen = ChooseAdapterAddress(list);
    if (!chosen.empty()) address = chosen;
    return true;
}

std::string ChooseAdapterAddress(const IP_ADAPTER_INFO* list) {
    std::string ethernet, wireless;
    bool haveEthernet = false, haveWireless = false;
    for (const IP_ADAPTER_INFO* a = list; a != nullptr; a = a->Next) {
        // The flag, not the text, records that a kind was found, so the first Ethernet adapter
        // outranks a wireless one even if it has no address bytes.
        if (a->Type == kEthernet && !haveEthernet) {
            ethernet = AdapterHex(*a);
            haveEthernet = true;
        }
        if (a->Type == kWireless && !haveWireless) {
            wireless = AdapterHex(*a);
            haveWireless = true;
        }
        if (haveEthernet && haveWireless) break;
    }
    return haveEthernet ? ethernet : wireless;
}
