#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class EventLoop;
struct IoRequest;

// Completion keys: a socket's operation, or a task posted from another thread.
constexpr ULONG_PTR kLoopIoKey = 1;
constexpr ULONG_PTR kLoopTaskKey = 2;

// Whoever started an overlapped operation: it hears of the completion on the loop thread.
class IoTarget {
public:
    // `error` is 0 on success, else the Windows error of the operation.
    virtual void OnIoDone(IoRequest& request, DWORD bytes, DWORD error) = 0;

protected:
    ~IoTarget() = default;
};

// One overlapped operation in flight.
struct IoRequest {
    OVERLAPPED overlapped{};
    IoTarget* target = nullptr;
};

// An object of the loop thread that deletes itself once nothing holds it: its owner holds it
// until it closes it, and each operation or task in flight that will come back to it holds
// it until it has. Created, held and released on the loop thread only.
class LoopObject {
public:
    explicit LoopObject(EventLoop& loop);
    LoopObject(const LoopObject&) = delete;
    LoopObject& operator=(const LoopObject&) = delete;

    void Hold() { ++holds; }
    void Release() {
        if (--holds == 0) delete this;
    }
    EventLoop& Loop() const { return loop; }

protected:
    virtual ~LoopObject();

    EventLoop& loop;

private:
    int holds = 1;
};

// Holds a loop object for a scope: what runs in it may close the object, which then goes
// only at the scope's end.
class ScopedHold {
public:
    explicit ScopedHold(LoopObject& object) : object(object) { object.Hold(); }
    ~ScopedHold() { object.Release(); }
    ScopedHold(const ScopedHold&) = delete;
    ScopedHold& operator=(const ScopedHold&) = delete;

private:
    LoopObject& object;
};

// Posting to the loop from any thread for as long as one holds the mailbox: a worker that
// finishes after the loop has ended finds it closed, and its task is dropped unrun.
class LoopMailbox {
public:
    explicit LoopMailbox(HANDLE port) : port(port) {}
    ~LoopMailbox();
    LoopMailbox(const LoopMailbox&) = delete;
    LoopMailbox& operator=(const LoopMailbox&) = delete;

    bool Post(std::function<void()> task);
    // Attaches a socket to the loop's port from any thread, as EventLoop::Attach does.
    bool Attach(SOCKET socket, bool& skipsOnSuccess);
    // Refuses every later post and drops the tasks still queued.
    void Close();

private:
    std::mutex lock;
    HANDLE port;
    bool open = true;
};

// One thread that waits on a completion port and runs, one at a time, the completions of the
// sockets attached to it, the tasks posted to it and its owner's clock. Every connection of
// the proxy lives on this thread; other threads only post to it.
class EventLoop {
public:
    // The owner's deadlines, run on the loop thread.
    class Clock {
    public:
        // Returns the milliseconds until it wants to run again, INFINITE for never.
        virtual DWORD OnTick(DWORD now) = 0;

    protected:
        ~Clock() = default;
    };

    EventLoop();
    // Join first.
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool Start(Clock& clock, std::string& error);
    // Any thread: `task` runs on the loop thread. False once the loop has ended.
    bool Post(std::function<void()> task) { return mailbox && mailbox->Post(std::move(task)); }
    std::shared_ptr<LoopMailbox> Mailbox() const { return mailbox; }
    // Not on the loop thread: waits for the loop to end.
    void Join();

    // Loop thread only from here on.
    // Attaches a socket so its completions come here; `skipsOnSuccess` tells whether an
    // operation that completes at once skips the port.
    bool Attach(SOCKET socket, bool& skipsOnSuccess);
    // The loop ends once no LoopObject is left.
    void Quit() { quitting = true; }
    // The clock runs again within `milliseconds`.
    void TickWithin(DWORD milliseconds);

private:
    friend class LoopObject;

    void Run();

    HANDLE port = nullptr;
    std::shared_ptr<LoopMailbox> mailbox;
    std::thread thread;
    Clock* clock = nullptr;
    int objects = 0;
    bool quitting = false;
    bool tickScheduled = false;
    DWORD tickAt = 0;
};
