#pragma once
#include <windows.h>

#include <functional>

#include "foundation/unique_handle.h"

// The part of the program's end that may take seconds (the last connection reports, the
// facade and its workers taken down) runs here, on a thread of its own, so that the window
// thread waiting for it still answers what other threads send its windows: the end of the
// Windows session is never held up by it. Posted messages wait: no window reacts to a
// result meanwhile. Window thread only.
class ProgramEndThread {
public:
    ProgramEndThread() = default;
    // Waits for the work.
    ~ProgramEndThread();
    ProgramEndThread(const ProgramEndThread&) = delete;
    ProgramEndThread& operator=(const ProgramEndThread&) = delete;

    // Runs `work` on the thread; once. False when no thread could be made: then the work
    // has run here, before the return.
    bool Start(std::function<void()> work);
    // Returns once the work is done; at once when none was started. A message handler may
    // call it again while an outer call waits.
    void Wait();

private:
    static DWORD WINAPI ThreadMain(LPVOID self);

    std::function<void()> work;  // written before the thread starts, then the thread's
    UniqueKernelHandle thread;
};
