#include "ui/program_end_thread.h"

#include "foundation/sent_message_wait.h"

ProgramEndThread::~ProgramEndThread() { Wait(); }

bool ProgramEndThread::Start(std::function<void()> next) {
    if (thread) return false;
    work = std::move(next);
    thread.Reset(CreateThread(nullptr, 0, &ProgramEndThread::ThreadMain, this, 0, nullptr));
    if (thread) return true;
    work();
    return false;
}

void ProgramEndThread::Wait() {
    if (thread) WaitAnsweringSentMessages(thread.Get(), INFINITE);
}

DWORD WINAPI ProgramEndThread::ThreadMain(LPVOID self) {
    static_cast<ProgramEndThread*>(self)->work();
    return 0;
}
