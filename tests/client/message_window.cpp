/*
 * Collects the messages posted to a message-only window so that a test can wait for them and
 * inspect them afterwards. The waiting methods run the thread's message queue through PumpOnce;
 * dispatching leads to WindowProc, which appends to received_. The query methods only read that
 * list, so a posted message stays unseen until something pumps. Windows ties a window to the
 * thread that created it, so construction, pumping and destruction belong on one thread.
 */
#include "tests/client/message_window.h"

#include <algorithm>

#include "client/result_message.h"

namespace {
const wchar_t kClassName[] = L"VexaClientTestWindow";
}  // namespace

MessageWindow::MessageWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &MessageWindow::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);  // fails harmlessly when registered already
    // Message-only: never shown, and needs no display.
    hwnd_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    // Set only once the window exists: messages sent during its creation find no object and go to
    // DefWindowProcW.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageWindow::~MessageWindow() {
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    // Drop whatever is still queued for the window that is gone.
    MSG msg;
    // The null handle matches messages for the whole thread, not just for this window.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

LRESULT CALLBACK MessageWindow::WindowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Numbers below WM_USER belong to the system and get the default handling, unrecorded.
    if (self != nullptr && message >= WM_USER) {
        PostedMessage posted{message, w, l, ErrorInfo()};
        // The text can be taken only once, so it is taken before the callback and the record,
        // which both read it from `result`. The old lParam remains in `l` and must not be taken
        // again.
        if (CarriesResultText(message)) posted.result = TakeResultInfo(l);
        if (self->onMessage) self->onMessage(posted);
        self->received_.push_back(posted);
        return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

void MessageWindow::PumpOnce(DWORD waitMs) {
    // Returns as soon as input arrives, so waitMs is an upper limit and not a fixed pause.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Messages recorded since the last Clear count too, so this may return true without pumping.
bool MessageWindow::WaitForCount(UINT id, size_t count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (Count(id) < count) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        PumpOnce(std::min<DWORD>(20, timeoutMs - elapsed));
    }
    return true;
}

bool MessageWindow::WaitFor(UINT id, DWORD timeoutMs) { return WaitForCount(id, 1, timeoutMs); }

void MessageWindow::PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    // PumpOnce may come back early, so the elapsed time is measured again each round. The last
    // wait is cut to what remains, for example 5 ms instead of 20.
    for (DWORD elapsed = 0; elapsed < ms; elapsed = GetTickCount() - start) PumpOnce(std::min<DWORD>(20, ms - elapsed));
}

std::vector<UINT> MessageWindow::Ids() const {
    std::vector<UINT> ids;
    for (const PostedMessage& m : received_) ids.push_back(m.id);
    return ids;
}

size_t MessageWindow::Count(UINT id) const {
    return static_cast<size_t>(
        std::count_if(received_.begin(), received_.end(), [id](const PostedMessage& m) { return m.id == id; }));
}

std::vector<WPARAM> MessageWindow::Flags(UINT id) const {
    std::vector<WPARAM> flags;
    for (const PostedMessage& m : received_)
        if (m.id == id) flags.push_back(m.w);
    return flags;
}

PostedMessage MessageWindow::First(UINT id) const {
    for (const PostedMessage& m : received_)
        if (m.id == id) return m;
    // The w of 0 here looks just like a failed result, so a check for failure means something only
    // after a successful wait.
    return PostedMessage{0, 0, 0, ErrorInfo()};
}
