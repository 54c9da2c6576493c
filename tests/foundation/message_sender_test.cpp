/*
 * Checks that MessageSender delivers posts to a bound window and hands its target down a tree of
 * children. A message-only window records what is dispatched to it through the global g_received,
 * so only one RecordingWindow may live at a time, and it must be pumped on the thread that created
 * it. A logging subclass notes the handle each sender holds when propagation reaches it.
 */
#include "foundation/message_sender.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr UINT kFirst = WM_USER + 1;
constexpr UINT kSecond = WM_USER + 2;

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

std::vector<Received>* g_received = nullptr;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent during creation must reach DefWindowProcW, since WM_NCCREATE answered with 0
    // would make CreateWindowExW fail.
    if (message >= WM_USER && g_received != nullptr) {
        g_received->push_back({message, wParam, lParam});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window of this thread that records every message from WM_USER up.
class RecordingWindow {
public:
    RecordingWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VexaMessageSenderTest";
        RegisterClassW(&wc);
        handle = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
        g_received = &received;
    }
    ~RecordingWindow() {
        // The vector dies with this object, so the global pointer must not outlive it.
        g_received = nullptr;
        if (handle != nullptr) DestroyWindow(handle);
    }

    // Pumps until `message` has arrived or the time is up.
    bool PumpUntil(UINT message, DWORD limitMs = 5000) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < limitMs) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            for (const Received& r : received) {
                if (r.message == message) return true;
            }
            // Sleeps until input arrives or 10 ms pass, so the loop neither spins nor misses its
            // time limit when nothing comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return false;
    }

    HWND handle = nullptr;
    std::vector<Received> received;
};

TEST(MessageSender, PostReachesWindowFromAnotherThreadOnlyWhenBound) {
    RecordingWindow window;
    ASSERT_NE(window.handle, nullptr);
    MessageSender sender;
    std::thread poster([&] {
        sender.Post(kFirst, 1, 2);  // unbound: dropped
        sender.SetTarget(window.handle);
        sender.Post(kSecond, 3, 4);
    });
    // Joining before pumping works only because a post is queued and returns; a call that waited
    // for the window would hang here.
    poster.join();
    ASSERT_TRUE(window.PumpUntil(kSecond));
    // Messages of one thread arrive in order, so a delivered first post would show here.
    EXPECT_EQ(window.received, (std::vector<Received>{{kSecond, 3, 4}}));
}

// Logs the order in which senders receive the handle.
class LoggingSender : public MessageSender {
public:
    LoggingSender(std::string name, std::vector<std::pair<std::string, HWND>>& log)
        : name_(std::move(name)), log_(log) {}
    void PropagateTarget() override {
        // Logged before the base class goes on to the children, which puts a parent ahead of its
        // subtree: root, a, a1, a2, b.
        log_.push_back({name_, target});
        MessageSender::PropagateTarget();
    }

private:
    std::string name_;
    std::vector<std::pair<std::string, HWND>>& log_;
};

TEST(MessageSender, PropagateTargetIsDepthFirst) {
    std::vector<std::pair<std::string, HWND>> log;
    LoggingSender root("root", log), a("a", log), a1("a1", log), a2("a2", log), b("b", log);
    root.children = {&a, &b};
    a.children = {&a1, &a2};
    // Nothing is posted to this handle; it only has to be recognisable in the log.
    HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    root.SetTarget(handle);
    EXPECT_EQ(log, (std::vector<std::pair<std::string, HWND>>{
                       {"root", handle}, {"a", handle}, {"a1", handle}, {"a2", handle}, {"b", handle}}));
    EXPECT_EQ(b.GetTarget(), handle);

    LoggingSender lone("lone", log);
    log.clear();
    lone.SetTarget(handle);
    EXPECT_EQ(log.size(), 1u);  // itself only
}

}  // namespace
