#pragma once
// A hidden window standing in for the login window: it records every numbered message
// posted to it while the test pumps the real message queue.
#include <windows.h>

#include <functional>
#include <vector>

#include "model/error_info.h"

struct PostedMessage {
    UINT id;
    WPARAM w;
    LPARAM l;
    // What a result message carried (client/result_message.h), taken on arrival.
    ErrorInfo result;
};

class MessageWindow {
public:
    MessageWindow();
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND handle() const { return hwnd_; }

    // Pumps until `id` has arrived (true) or the time is up (false).
    bool WaitFor(UINT id, DWORD timeoutMs = 10000);
    // Pumps until `id` has arrived `count` times in all.
    bool WaitForCount(UINT id, size_t count, DWORD timeoutMs = 10000);
    // Pumps for that long, recording.
    void PumpFor(DWORD ms);

    std::vector<UINT> Ids() const;
    size_t Count(UINT id) const;
    // The wParam of each message of that id, in arrival order.
    std::vector<WPARAM> Flags(UINT id) const;
    // The first message of that id (test must know it arrived).
    PostedMessage First(UINT id) const;
    void Clear() { received_.clear(); }

    // Runs on arrival, before the message is recorded: sees the data store as the
    // receiver would.
    std::function<void(const PostedMessage&)> onMessage;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    void PumpOnce(DWORD waitMs);

    HWND hwnd_ = nullptr;
    std::vector<PostedMessage> received_;
};
