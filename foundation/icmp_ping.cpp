/*
 * Pings an IPv4 host through functions looked up in ICMP.DLL at run time. LoadIcmpApi fills three
 * process-wide function pointers, and IcmpPingHost then resolves the host, opens an ICMP handle,
 * sends one echo and reads the reply record. Resolving a name needs Winsock, so a CPing object has
 * to be alive around the call.
 */
#include "foundation/icmp_ping.h"

#include <winsock2.h>

#include "foundation/unique_handle.h"

namespace {

struct IpOptions {  // IP_OPTION_INFORMATION
    UCHAR Ttl;
    UCHAR Tos;
    UCHAR Flags;
    UCHAR OptionsSize;
    UCHAR* OptionsData;
};

// The DLL writes this record straight into the reply buffer, so field order and sizes must stay as
// they are.
struct EchoReply {  // ICMP_ECHO_REPLY
    ULONG Address;
    ULONG Status;
    ULONG RoundTripTime;
    USHORT DataSize;
    USHORT Reserved;
    void* Data;
    IpOptions Options;
};

using IcmpCreateFileFn = HANDLE(WINAPI*)();
using IcmpCloseHandleFn = BOOL(WINAPI*)(HANDLE);
using IcmpSendEchoFn = DWORD(WINAPI*)(HANDLE, ULONG, void*, WORD, IpOptions*, void*, DWORD, DWORD);

// Null until LoadIcmpApi has run.
IcmpCreateFileFn IcmpCreateFile = nullptr;
IcmpCloseHandleFn IcmpCloseHandle = nullptr;
IcmpSendEchoFn IcmpSendEcho = nullptr;

constexpr WORD kEchoBytes = 32;
constexpr BYTE kEchoFill = 0x45;
constexpr DWORD kReplyBuffer = 100;
// One reply record and the echoed bytes: 60 in a 32-bit process, 72 in a 64-bit one,
// whose record is larger.
constexpr DWORD kReplyAnnounced = sizeof(EchoReply) + kEchoBytes;
// In a 64-bit process this is 72 + 8 = 80 of the 100 bytes.
static_assert(kReplyAnnounced + 8 <= kReplyBuffer, "room for an ICMP error as well");

template <typename F>
F Export(HMODULE module, const char* name) {
    // GetProcAddress gives null for a missing export, which LoadIcmpApi checks for.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

struct IcmpHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    // Goes through the loaded pointer, so no handle may exist before LoadIcmpApi has succeeded.
    static void Close(Type handle) { IcmpCloseHandle(handle); }
};

}  // namespace

// The module is not freed, so the pointers stay valid. Calling this again just looks the same
// functions up once more.
bool LoadIcmpApi() {
    HMODULE module = LoadLibraryW(L"ICMP.DLL");
    if (module == nullptr) return false;
    IcmpCreateFile = Export<IcmpCreateFileFn>(module, "IcmpCreateFile");
    IcmpCloseHandle = Export<IcmpCloseHandleFn>(module, "IcmpCloseHandle");
    IcmpSendEcho = Export<IcmpSendEchoFn>(module, "IcmpSendEcho");
    return IcmpCreateFile != nullptr && IcmpCloseHandle != nullptr && IcmpSendEcho != nullptr;
}

bool ResolvePingAddress(const std::string& host, ULONG& address, bool& lookedUp) {
    lookedUp = false;
    address = inet_addr(host.c_str());
    if (address != INADDR_NONE) return true;
    lookedUp = true;
    const hostent* entry = gethostbyname(host.c_str());
    // The length check admits only 4-byte addresses, which is exactly what the copy below takes.
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr ||
        entry->h_length != static_cast<int>(sizeof(ULONG))) {
        return false;
    }
    // Winsock owns the entry and may reuse it at the next lookup, so the address is copied out.
    memcpy(&address, entry->h_addr_list[0], sizeof(ULONG));
    return true;
}

bool IcmpPingHost(const std::string& host, DWORD timeoutMs, DWORD& roundTripMs) {
    if (IcmpSendEcho == nullptr) return false;
    ULONG address = 0;
    bool lookedUp = false;
    if (!ResolvePingAddress(host, address, lookedUp)) return false;
    const UniqueHandle<IcmpHandleTraits> icmp(IcmpCreateFile());
    // Both the invalid value and null count as a failure to open.
    if (!icmp || icmp.Get() == nullptr) return false;

    BYTE data[kEchoBytes];
    memset(data, kEchoFill, sizeof(data));
    IpOptions options = {128, 0, 0, 0, nullptr};
    // Aligned because the bytes are read as an EchoReply below.
    alignas(EchoReply) BYTE reply[kReplyBuffer] = {};
    DWORD replies = IcmpSendEcho(icmp.Get(), address, data, kEchoBytes, &options, reply, kReplyAnnounced,
                                 timeoutMs);
    const auto* echo = reinterpret_cast<const EchoReply*>(reply);
    // No reply within the time-out gives a count of 0; a reply that reports an error has a status
    // other than 0. In both cases `roundTripMs` is left alone.
    if (replies == 0 || echo->Status != 0) return false;
    roundTripMs = echo->RoundTripTime;
    return true;
}

CPing::CPing() {
    WSADATA data;
    // Remembered so that WSACleanup is called only to match a startup that succeeded.
    started = WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

CPing::~CPing() {
    if (started) WSACleanup();
}
