/*
 * Runs a derived class's Run on a Windows thread and ties that thread to the object. Start creates
 * it suspended, completes the name and id, resumes it and blocks until ThreadMain signals; Join
 * waits for the end and closes the handle.
 */
#include "foundation/thread.h"

#include <utility>

namespace {

// Shows the name in debuggers where the system can (Windows 10 and later).
void DescribeThread(HANDLE thread, const std::string& name) {
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // Looked up at run time, because a direct import would stop the program from loading where the
    // function does not exist.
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
    if (handle_) return false;
    started_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!started_) return false;
    // Suspended, so the name with its id is complete before Run can read it.
    DWORD id = 0;
    handle_.Reset(CreateThread(nullptr, 0, &Thread::ThreadMain, this, CREATE_SUSPENDED, &id));
    if (!handle_) {
        started_.Reset();
        return false;
    }
    id_ = id;
    name_ += "/" + std::to_string(id);
    DescribeThread(handle_.Get(), name_);
    ResumeThread(handle_.Get());
    WaitForSingleObject(started_.Get(), INFINITE);
    // The wait has returned, so the new thread has already used the event; closing it sooner could
    // leave SetEvent with a dead handle.
    started_.Reset();
    return true;
}

void Thread::Join() {
    if (!handle_) return;
    // Must not be reached from the worker itself, which would then wait for its own end forever.
    WaitForSingleObject(handle_.Get(), INFINITE);
    handle_.Reset();
}

DWORD WINAPI Thread::ThreadMain(void* self) {
    auto* thread = static_cast<Thread*>(self);
    SetEvent(thread->started_.Get());
    thread->Run();
    return 0;
}
