/*
 * Drives one thread from a single wait on a completion port, telling posted tasks from finished
 * socket operations by the completion key and using the wait's timeout for the next deadline.
 * Start creates the port, then the mailbox that owns and closes it, then the thread that needs
 * both. Posting and closing share the mailbox's lock, while the object count, the quit flag and
 * the tick state have none and belong to the loop thread.
 */
#include "agent/event_loop.h"

#include <system_error>

#include "agent/winsock_ext.h"

LoopObject::LoopObject(EventLoop& owner) : loop(owner) { ++loop.objects; }

LoopObject::~LoopObject() { --loop.objects; }

LoopMailbox::~LoopMailbox() { Close(); }

bool LoopMailbox::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(lock);
    if (!open) return false;
    // The task travels in the slot meant for an OVERLAPPED pointer, and the key tells Run and
    // Close to cast it back. Once posted, whoever dequeues it deletes it.
    auto* posted = new std::function<void()>(std::move(task));
    if (PostQueuedCompletionStatus(port, 0, kLoopTaskKey, reinterpret_cast<OVERLAPPED*>(posted))) return true;
    delete posted;
    return false;
}

bool LoopMailbox::Attach(SOCKET socket, bool& skipsOnSuccess) {
    std::lock_guard<std::mutex> guard(lock);
    return open && AttachSocket(port, socket, kLoopIoKey, skipsOnSuccess);
}

void LoopMailbox::Close() {
    std::lock_guard<std::mutex> guard(lock);
    if (!open) return;
    open = false;
    DWORD bytes;
    ULONG_PTR key;
    OVERLAPPED* overlapped;
    // A failed operation also returns FALSE but sets `overlapped`, so only FALSE without one means
    // the queue is empty.
    while (GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, 0) || overlapped) {
        if (overlapped && key == kLoopTaskKey) delete reinterpret_cast<std::function<void()>*>(overlapped);
    }
    CloseHandle(port);
}

EventLoop::EventLoop() = default;

EventLoop::~EventLoop() {
    if (mailbox) mailbox->Close();
}

bool EventLoop::Start(Clock& owner, std::string& error) {
    port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (!port) {
        error = "no completion port, error " + std::to_string(GetLastError());
        return false;
    }
    mailbox = std::make_shared<LoopMailbox>(port);
    clock = &owner;
    try {
        thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        error = "no thread for the event loop";
        return false;
    }
    return true;
}

void EventLoop::Join() {
    if (thread.joinable()) thread.join();
}

bool EventLoop::Attach(SOCKET socket, bool& skipsOnSuccess) { return mailbox->Attach(socket, skipsOnSuccess); }

// Keeps the earlier deadline. The signed difference survives the wrap of GetTickCount: with tickAt
// 0xFFFFFFF8 and `at` 0x10 it is 24, so tickAt stays.
void EventLoop::TickWithin(DWORD milliseconds) {
    const DWORD at = GetTickCount() + milliseconds;
    if (!tickScheduled || static_cast<int32_t>(at - tickAt) < 0) {
        tickAt = at;
        tickScheduled = true;
    }
}

void EventLoop::Run() {
    TickWithin(0);
    while (!(quitting && objects == 0)) {
        DWORD wait = INFINITE;
        if (tickScheduled) {
            const int32_t left = static_cast<int32_t>(tickAt - GetTickCount());
            wait = left > 0 ? static_cast<DWORD>(left) : 0;
        }
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* overlapped = nullptr;
        const BOOL ok = GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, wait);
        const DWORD error = ok ? 0 : GetLastError();
        if (overlapped && key == kLoopTaskKey) {
            std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(overlapped));
            (*task)();
        } else if (overlapped) {
            // The cast relies on `overlapped` being the first member of IoRequest.
            IoRequest* request = reinterpret_cast<IoRequest*>(overlapped);
            request->target->OnIoDone(*request, bytes, error);
        }
        if (tickScheduled) {
            const DWORD now = GetTickCount();
            if (static_cast<int32_t>(now - tickAt) >= 0) {
                // Cleared before OnTick, so a TickWithin made inside it counts and the returned
                // delay can only bring that deadline forward.
                tickScheduled = false;
                const DWORD next = clock->OnTick(now);
                if (next != INFINITE) TickWithin(next);
            }
        }
    }
    mailbox->Close();
}
