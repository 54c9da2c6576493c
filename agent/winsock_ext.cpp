#include "agent/winsock_ext.h"

#include <windows.h>

#include <vector>

namespace {

constexpr UCHAR kSkipCompletionPortOnSuccess = 0x1;  // FILE_SKIP_COMPLETION_PORT_ON_SUCCESS
constexpr UCHAR kSkipSetEventOnHandle = 0x2;         // FILE_SKIP_SET_EVENT_ON_HANDLE
using SetCompletionModes = BOOL(WINAPI*)(HANDLE, UCHAR);

template <typename Function>
Function LookUp(SOCKET socket, GUID guid) {
    Function function = nullptr;
    DWORD bytes = 0;
    if (WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &guid, sizeof guid, &function, sizeof function, &bytes,
                 nullptr, nullptr) != 0)
        return nullptr;
    return function;
}

// A layered provider that is not built on real handles may complete an operation at once
// without telling anyone; with one installed, every completion must pass the port.
bool AllStreamProvidersUseHandles() {
    DWORD size = 0;
    if (WSAEnumProtocolsW(nullptr, nullptr, &size) != SOCKET_ERROR || WSAGetLastError() != WSAENOBUFS) return false;
    std::vector<char> buffer(size);
    auto* protocols = reinterpret_cast<WSAPROTOCOL_INFOW*>(buffer.data());
    const int count = WSAEnumProtocolsW(nullptr, protocols, &size);
    if (count == SOCKET_ERROR) return false;
    for (int i = 0; i < count; ++i) {
        const WSAPROTOCOL_INFOW& protocol = protocols[i];
        const bool tcp = (protocol.iAddressFamily == AF_INET || protocol.iAddressFamily == AF_INET6) &&
                         protocol.iSocketType == SOCK_STREAM;
        if (tcp && !(protocol.dwServiceFlags1 & XP1_IFS_HANDLES)) return false;
    }
    return true;
}

WinsockExtensions Find() {
    WinsockExtensions found;
    SOCKET probe = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (probe == INVALID_SOCKET) return found;
    found.connectEx = LookUp<LPFN_CONNECTEX>(probe, WSAID_CONNECTEX);
    closesocket(probe);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    found.skipCompletionOnSuccess =
        kernel && GetProcAddress(kernel, "SetFileCompletionNotificationModes") && AllStreamProvidersUseHandles();
    return found;
}

}  // namespace

const WinsockExtensions& Extensions() {
    static const WinsockExtensions extensions = Find();
    return extensions;
}

bool AttachSocket(HANDLE port, SOCKET socket, ULONG_PTR key, bool& skipsOnSuccess) {
    skipsOnSuccess = false;
    if (!CreateIoCompletionPort(reinterpret_cast<HANDLE>(socket), port, key, 0)) return false;
    if (Extensions().skipCompletionOnSuccess) {
        static const auto setModes = reinterpret_cast<SetCompletionModes>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetFileCompletionNotificationModes")));
        skipsOnSuccess = setModes && setModes(reinterpret_cast<HANDLE>(socket),
                                              kSkipCompletionPortOnSuccess | kSkipSetEventOnHandle) != FALSE;
    }
    return true;
}
