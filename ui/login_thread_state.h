#pragma once
#include <windows.h>
#include <atomic>

// What the login window shares with the threads it starts. The threads hold it as long
// as they run, so it outlives the window when a thread is still ticking or waiting.
class LoginThreadState {
public:
    LoginThreadState() : configReadyEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~LoginThreadState() {
        if (configReadyEvent) CloseHandle(configReadyEvent);
    }
    LoginThreadState(const LoginThreadState&) = delete;
    LoginThreadState& operator=(const LoginThreadState&) = delete;

    // True while the window still takes messages.
    bool WindowAlive() const { return window != nullptr && IsWindow(window) && !closed; }
    // Waits at most `ms` for the first accepted URL configuration; false on time-out.
    bool WaitForConfig(DWORD ms) const {
        return configReadyEvent == nullptr || WaitForSingleObject(configReadyEvent, ms) == WAIT_OBJECT_0;
    }
    void SignalConfigReady() const {
        if (configReadyEvent) SetEvent(configReadyEvent);
    }

    HWND window = nullptr;
    std::atomic<bool> startupDone{false};
    std::atomic<bool> registering{false};
    std::atomic<bool> closed{false};

private:
    HANDLE configReadyEvent;
};
