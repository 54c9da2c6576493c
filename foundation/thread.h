#pragma once
#include "foundation/unique_handle.h"
#include <windows.h>
#include <string>

// A named thread whose body is the overridden Run. Once started, the name reads
// "<name>/<thread id>". The object owns its thread: Start, Join and the destructor are
// called on the owner's thread. A derived class must Join in its own destructor: by the
// time this base is destroyed, its Run no longer exists.
class Thread {
public:
    explicit Thread(std::string name);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Returns once the thread runs. False when it could not be created or runs already.
    bool Start();
    // Waits for Run to return. Does nothing when not started or already joined.
    void Join();

    const std::string& name() const { return name_; }
    DWORD id() const { return id_; }

protected:
    virtual void Run() = 0;

private:
    static DWORD WINAPI ThreadMain(void* self);

    std::string name_;
    UniqueKernelHandle handle_;
    // Set by the new thread once it runs; Start waits for it. Read by that thread.
    UniqueKernelHandle started_;
    DWORD id_ = 0;
};
