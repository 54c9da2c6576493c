#include "foundation/thread.h"

#include <utility>

namespace {

// Shows the name in debuggers where the system can (Windows 10 and later).
void DescribeThread(HANDLE thread, const std::string& name) {
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;
    auto describe = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (describe == nullptr) return;
    int n = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
    if (n <= 0) return;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), n);
    describe(thread, wide.c_str());
}

}  // namespace

Thread::Thread(std::string name) : name_(std::move(name)) {}

Thread::~Thread() {
    Join();
}

bool Thread::Start() {
    if (handle_ != nullptr) return false;
    started_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (started_ == nullptr) return false;
    // Suspended, so the name with its id is complete before Run can read it.
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &Thread::ThreadMain, this, CREATE_SUSPENDED, &id);
    if (thread == nullptr) {
        CloseHandle(started_);
        started_ = nullptr;
        return false;
    }
    handle_ = thread;
    id_ = id;
    name_ += "/" + std::to_string(id);
    DescribeThread(thread, name_);
    ResumeThread(thread);
    WaitForSingleObject(started_, INFINITE);
    CloseHandle(started_);
    started_ = nullptr;
    return true;
}

void Thread::Join() {
    if (handle_ == nullptr) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
}

DWORD WINAPI Thread::ThreadMain(void* self) {
    auto* thread = static_cast<Thread*>(self);
    SetEvent(thread->started_);
    thread->Run();
    return 0;
}
