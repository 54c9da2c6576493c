#include "tools/drive/synthetic_input.h"

#include <vector>

namespace {

// Lets the target's thread take each event before the next one arrives.
constexpr DWORD kEventGapMs = 30;

bool Send(std::vector<INPUT> events) {
    for (INPUT& event : events) {
        if (SendInput(1, &event, sizeof(INPUT)) != 1) return false;
        Sleep(kEventGapMs);
    }
    return true;
}

INPUT Mouse(DWORD flags, LONG x = 0, LONG y = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x;
    input.mi.dy = y;
    input.mi.dwFlags = flags;
    return input;
}

INPUT Key(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

}  // namespace

bool ClickAt(POINT screen) {
    // Absolute positions run from 0 to 65535 across the primary screen.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 1 || height <= 1) return false;
    // Scales with rounding so that the last pixel lands on 65535. On a screen 1920 wide, x 1919
    // gives 65535 and x 960 gives (62913600 + 959) / 1919 = 32785.
    const LONG x = static_cast<LONG>((screen.x * 65535LL + (width - 1) / 2) / (width - 1));
    const LONG y = static_cast<LONG>((screen.y * 65535LL + (height - 1) / 2) / (height - 1));
    return Send({Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y),
                 Mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE, x, y),
                 Mouse(MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE, x, y)});
}

bool PressKey(WORD virtualKey) { return Send({Key(virtualKey, false), Key(virtualKey, true)}); }

bool PressChord(WORD modifier, WORD virtualKey) {
    return Send({Key(modifier, false), Key(virtualKey, false), Key(virtualKey, true), Key(modifier, true)});
}

bool TypeText(const std::wstring& text) {
    for (wchar_t c : text) {
        const SHORT scan = VkKeyScanW(c);
        // The current keyboard layout has no key for this character. Those before it have already
        // been typed.
        if (scan == -1) return false;
        const WORD virtualKey = LOBYTE(scan);
        const bool shift = (HIBYTE(scan) & 1) != 0;
        std::vector<INPUT> events;
        if (shift) events.push_back(Key(VK_SHIFT, false));
        events.push_back(Key(virtualKey, false));
        events.push_back(Key(virtualKey, true));
        if (shift) events.push_back(Key(VK_SHIFT, true));
        if (!Send(events)) return false;
    }
    return true;
}
