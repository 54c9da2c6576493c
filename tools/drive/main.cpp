// Drives the client's windows the way a person does, for the tour of scripts/run and the
// end-to-end test: starts the program on a desktop of its own, finds windows by the
// control ids they hold, clicks and types with system input, fetches pages through the
// system proxy with WinInet, and reads the proxy settings and the running programs.
//
//   vexadrive [--desktop NAME] COMMAND ARGUMENTS...
//
//   launch [--wait WINDOW]... [--detach] PROGRAM [ARGUMENTS...]
//        starts PROGRAM; for each --wait, in order, prints "shown WINDOW MS" once WINDOW
//        shows (MS from the start); then waits for the program's end and returns its
//        exit code, or with --detach returns at once
//   wait WINDOW [TIMEOUT_MS]            until WINDOW shows; prints the milliseconds waited
//   wait-gone WINDOW [TIMEOUT_MS]       until no window like WINDOW shows
//   wait-text WINDOW ID X Y TEXT [TIMEOUT_MS]   until that control shows TEXT
//   controls WINDOW                     one line per control: id x y w h visible class text
//   text WINDOW ID X Y                  the text of that control
//   windows                             the top-level windows, front to back
//   click WINDOW ID X Y [--until ID X Y TEXT TIMEOUT_MS]
//        clicks the middle of control ID (the one at or nearest to X, Y); with --until
//        waits for that control to show TEXT and prints the milliseconds from the click
//   type [--replace] TEXT               types into the focused control; --replace first
//                                       empties it (End, then Backspace)
//   key WINDOW escape|alt+f4            brings WINDOW to the front and presses the keys
//   post WINDOW MESSAGE WPARAM LPARAM   posts a message to WINDOW (numbers), as the taskbar
//                                       posts its close (WM_SYSCOMMAND SC_CLOSE)
//   fetch URL                           prints "status N bytes N" and the body's first line
//   proxy                               the system proxy: registry values and WinInet option
//   proxy --set SERVER | --direct       sets the user's own proxy (local addresses bypassed)
//   running                             image names of the running programs
//   end IMAGE...                        ends every program of those image names
//
// WINDOW is a list of control ids that window holds ("1010,1002,1003"); X and Y are in
// the window's client coordinates. Output is UTF-8. Exit code 1: the thing did not
// happen (the reason on stderr); 2: wrong usage.
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/drive/program_processes.h"
#include "tools/drive/program_windows.h"
#include "tools/drive/proxied_fetch.h"
#include "tools/drive/synthetic_input.h"

namespace {

constexpr DWORD kDefaultTimeoutMs = 30000;
constexpr DWORD kPollMs = 10;
constexpr DWORD kUncoverWaitMs = 5000;
constexpr DWORD kDesktopWaitMs = 10000;

void Write(HANDLE stream, const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    bytes += '\n';
    DWORD written = 0;
    WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
void Out(const std::wstring& text) { Write(GetStdHandle(STD_OUTPUT_HANDLE), text); }
int Fail(const std::wstring& text) {
    Write(GetStdHandle(STD_ERROR_HANDLE), L"vexadrive: " + text);
    return 1;
}
int Usage() {
    Write(GetStdHandle(STD_ERROR_HANDLE), L"vexadrive: wrong usage; see the head of tools/drive/main.cpp");
    return 2;
}

std::wstring Narrow(const std::string& bytes) {
    std::wstring wide(bytes.size(), L'\0');
    for (size_t i = 0; i < bytes.size(); ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
    return wide;
}

// A monotonic clock in milliseconds.
double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::wstring Ms(double ms) { return std::to_wstring(static_cast<long long>(ms + 0.5)); }

bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    const double start = NowMs();
    while (!done()) {
        if (NowMs() - start > timeoutMs) return false;
        Sleep(kPollMs);
    }
    return true;
}

bool ToNumber(const std::wstring& text, long& value) {
    if (text.empty() || text.find_first_not_of(L"-0123456789") != std::wstring::npos) return false;
    value = std::stol(text);
    return true;
}

struct ControlRef {
    int id = 0;
    POINT around{};
};

bool ParseControl(const std::vector<std::wstring>& args, size_t at, ControlRef& ref) {
    long id = 0, x = 0, y = 0;
    if (args.size() < at + 3 || !ToNumber(args[at], id) || !ToNumber(args[at + 1], x) || !ToNumber(args[at + 2], y))
        return false;
    ref.id = static_cast<int>(id);
    ref.around = {x, y};
    return true;
}

bool ControlShows(HWND top, const ControlRef& ref, const std::wstring& text) {
    ControlInfo control;
    return FindControl(top, ref.id, ref.around, control) && control.visible && control.text == text;
}

// The window `ids` names, waited for up to `timeoutMs`.
HWND WaitWindow(const std::vector<int>& ids, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitFor([&] { return (found = FindShownWindow(ids)) != nullptr; }, timeoutMs);
    return found;
}

int Launch(const std::wstring& desktop, std::vector<std::wstring> args) {
    std::vector<std::wstring> waits;
    bool detach = false;
    while (!args.empty() && args.front().rfind(L"--", 0) == 0) {
        if (args.front() == L"--detach") {
            detach = true;
            args.erase(args.begin());
        } else if (args.front() == L"--wait" && args.size() > 1 && !ParseIdList(args[1]).empty()) {
            waits.push_back(args[1]);
            args.erase(args.begin(), args.begin() + 2);
        } else {
            return Usage();
        }
    }
    if (args.empty()) return Usage();
    std::wstring commandLine;
    for (const std::wstring& arg : args) commandLine += (commandLine.empty() ? L"\"" : L" \"") + arg + L"\"";
    if (!MakeDesktop(desktop)) return Fail(L"cannot make desktop " + desktop);
    const double start = NowMs();
    DWORD processId = 0;
    OwnedHandle process = StartOnDesktop(desktop, args.front(), commandLine, processId);
    if (!process) return Fail(L"cannot start " + args.front() + L", error " + std::to_wstring(GetLastError()));
    Out(L"pid " + std::to_wstring(processId));
    for (const std::wstring& window : waits) {
        const std::vector<int> ids = ParseIdList(window);
        bool shown = false;
        WaitFor([&] {
            shown = FindShownWindow(ids) != nullptr;
            return shown || WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
        }, kDefaultTimeoutMs * 4);
        if (!shown) return Fail(L"the window " + window + L" did not show");
        Out(L"shown " + window + L" " + Ms(NowMs() - start));
    }
    if (detach) return 0;
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.Get(), &code);
    return static_cast<int>(code);
}

int Click(const std::vector<std::wstring>& args) {
    const std::vector<int> ids = args.empty() ? std::vector<int>{} : ParseIdList(args[0]);
    ControlRef target;
    if (ids.empty() || !ParseControl(args, 1, target)) return Usage();
    ControlRef until;
    long untilTimeout = 0;
    const bool waitUntil = args.size() > 4;
    if (waitUntil && (args.size() != 10 || args[4] != L"--until" || !ParseControl(args, 5, until) ||
                      !ToNumber(args[9], untilTimeout)))
        return Usage();

    HWND top = WaitWindow(ids, kDefaultTimeoutMs);
    if (top == nullptr) return Fail(L"no window shows " + args[0]);
    ControlInfo control;
    if (!FindControl(top, target.id, target.around, control)) return Fail(L"no control " + std::to_wstring(target.id));
    if (!WaitFor([&] { return IsWindowVisible(control.handle) != FALSE; }, kUncoverWaitMs))
        return Fail(L"control " + std::to_wstring(target.id) + L" stays hidden");
    RECT client{};
    GetClientRect(top, &client);
    RECT visible{};
    IntersectRect(&visible, &control.place, &client);
    POINT point{(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
    ClientToScreen(top, &point);
    // A window in front (a tip that hides itself after a while) is waited out, as a
    // person would.
    HWND inFront = nullptr;
    if (!WaitFor([&] {
            inFront = GetAncestor(WindowFromPoint(point), GA_ROOT);
            return inFront == top;
        }, kUncoverWaitMs))
        return Fail(L"another window covers control " + std::to_wstring(target.id) + L" at (" +
                    std::to_wstring(point.x) + L", " + std::to_wstring(point.y) + L")");
    if (!ClickAt(point)) return Fail(L"the click was not taken, error " + std::to_wstring(GetLastError()));
    if (!waitUntil) return 0;
    const double clicked = NowMs();
    if (!WaitFor([&] { return ControlShows(top, until, args[8]); }, static_cast<DWORD>(untilTimeout)))
        return Fail(L"control " + std::to_wstring(until.id) + L" did not show the text");
    Out(Ms(NowMs() - clicked));
    return 0;
}

int Controls(const std::vector<std::wstring>& args) {
    const std::vector<int> ids = args.size() == 1 ? ParseIdList(args[0]) : std::vector<int>{};
    if (ids.empty()) return Usage();
    HWND top = FindShownWindow(ids);
    if (top == nullptr) return Fail(L"no window shows " + args[0]);
    for (const ControlInfo& c : ListControls(top)) {
        std::wstring text = c.text;
        for (wchar_t& ch : text)
            if (ch == L'\t' || ch == L'\r' || ch == L'\n') ch = L' ';
        Out(std::to_wstring(c.id) + L"\t" + std::to_wstring(c.place.left) + L"\t" + std::to_wstring(c.place.top) +
            L"\t" + std::to_wstring(c.place.right - c.place.left) + L"\t" +
            std::to_wstring(c.place.bottom - c.place.top) + L"\t" + (c.visible ? L"1" : L"0") + L"\t" + c.className +
            L"\t" + text);
    }
    return 0;
}

int Text(const std::vector<std::wstring>& args) {
    const std::vector<int> ids = args.empty() ? std::vector<int>{} : ParseIdList(args[0]);
    ControlRef ref;
    if (ids.empty() || args.size() != 4 || !ParseControl(args, 1, ref)) return Usage();
    HWND top = FindShownWindow(ids);
    if (top == nullptr) return Fail(L"no window shows " + args[0]);
    ControlInfo control;
    if (!FindControl(top, ref.id, ref.around, control)) return Fail(L"no control " + std::to_wstring(ref.id));
    Out(control.text);
    return 0;
}

int Wait(const std::wstring& command, const std::vector<std::wstring>& args) {
    const std::vector<int> ids = args.empty() ? std::vector<int>{} : ParseIdList(args[0]);
    if (ids.empty()) return Usage();
    long timeout = kDefaultTimeoutMs;
    const double start = NowMs();
    bool done = false;
    if (command == L"wait-text") {
        ControlRef ref;
        if (!ParseControl(args, 1, ref) || args.size() < 5 || args.size() > 6 ||
            (args.size() == 6 && !ToNumber(args[5], timeout)))
            return Usage();
        done = WaitFor([&] {
            HWND top = FindShownWindow(ids);
            return top != nullptr && ControlShows(top, ref, args[4]);
        }, static_cast<DWORD>(timeout));
    } else {
        if (args.size() > 2 || (args.size() == 2 && !ToNumber(args[1], timeout))) return Usage();
        const bool gone = command == L"wait-gone";
        done = WaitFor([&] { return (FindShownWindow(ids) == nullptr) == gone; }, static_cast<DWORD>(timeout));
    }
    if (!done) return Fail(L"timed out: " + command + L" " + args[0]);
    Out(Ms(NowMs() - start));
    return 0;
}

int Type(std::vector<std::wstring> args) {
    const bool replace = !args.empty() && args.front() == L"--replace";
    if (replace) args.erase(args.begin());
    if (args.size() != 1) return Usage();
    if (replace) {
        if (!PressKey(VK_END)) return Fail(L"the key was not taken");
        for (int i = 0; i < 32; ++i) PressKey(VK_BACK);
    }
    return TypeText(args[0]) ? 0 : Fail(L"cannot type " + args[0]);
}

int Key(const std::vector<std::wstring>& args) {
    const std::vector<int> ids = args.size() == 2 ? ParseIdList(args[0]) : std::vector<int>{};
    if (ids.empty() || (args[1] != L"escape" && args[1] != L"alt+f4")) return Usage();
    HWND top = WaitWindow(ids, kDefaultTimeoutMs);
    if (top == nullptr) return Fail(L"no window shows " + args[0]);
    SetForegroundWindow(top);
    if (!WaitFor([&] { return GetForegroundWindow() == top; }, kUncoverWaitMs))
        return Fail(L"the window " + args[0] + L" does not come to the front");
    const bool sent = args[1] == L"escape" ? PressKey(VK_ESCAPE) : PressChord(VK_MENU, VK_F4);
    return sent ? 0 : Fail(L"the keys were not taken");
}

int Post(const std::vector<std::wstring>& args) {
    const std::vector<int> ids = args.size() == 4 ? ParseIdList(args[0]) : std::vector<int>{};
    long message = 0, wParam = 0, lParam = 0;
    if (ids.empty() || !ToNumber(args[1], message) || !ToNumber(args[2], wParam) || !ToNumber(args[3], lParam))
        return Usage();
    HWND top = WaitWindow(ids, kDefaultTimeoutMs);
    if (top == nullptr) return Fail(L"no window shows " + args[0]);
    return PostMessageW(top, static_cast<UINT>(message), static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam))
               ? 0
               : Fail(L"the message was not posted");
}

int Fetch(const std::vector<std::wstring>& args) {
    if (args.size() != 1) return Usage();
    const FetchResult result = FetchWithSystemProxy(args[0]);
    if (!result.ok) return Fail(Narrow(result.error));
    Out(L"status " + std::to_wstring(result.status) + L" bytes " + std::to_wstring(result.body.size()));
    const std::string firstLine = result.body.substr(0, result.body.find('\n'));
    Out(Narrow(firstLine.substr(0, 200)));
    return 0;
}

int Proxy() {
    const SystemProxyView view = ReadSystemProxy();
    Out(L"ProxyEnable " + std::to_wstring(view.registryEnable));
    Out(L"ProxyServer " + view.registryServer);
    Out(L"ProxyOverride " + view.registryOverride);
    if (view.optionRead) {
        Out(L"OptionFlags " + std::to_wstring(view.optionFlags));
        Out(L"OptionServer " + view.optionServer);
    }
    return 0;
}

int Run(std::vector<std::wstring> args) {
    std::wstring desktop;
    if (args.size() >= 2 && args[0] == L"--desktop") {
        desktop = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return Usage();
    const std::wstring command = args.front();
    args.erase(args.begin());
    if (command == L"launch") return Launch(desktop, args);
    if (command == L"fetch") return Fetch(args);
    if (command == L"proxy") {
        if (args.empty()) return Proxy();
        if (args.size() == 1 && args[0] == L"--direct") return SetUsersProxy(L"") ? 0 : Fail(L"cannot set the proxy");
        if (args.size() == 2 && args[0] == L"--set") return SetUsersProxy(args[1]) ? 0 : Fail(L"cannot set the proxy");
        return Usage();
    }
    if (command == L"running") {
        for (const std::wstring& name : RunningImageNames()) Out(name);
        return 0;
    }
    if (command == L"end" && !args.empty()) {
        int ended = 0;
        for (const std::wstring& name : args) ended += EndProcessesNamed(name);
        Out(L"ended " + std::to_wstring(ended));
        return 0;
    }
    // The rest work on windows. A program just launched may not have its desktop yet;
    // the desktop goes with the last program on it: then no window shows there.
    if (!UseDesktop(desktop, command == L"wait-gone" ? 0 : kDesktopWaitMs)) {
        if (command == L"wait-gone") {
            Out(L"0");
            return 0;
        }
        return Fail(L"cannot open desktop " + desktop);
    }
    if (command == L"wait" || command == L"wait-gone" || command == L"wait-text") return Wait(command, args);
    if (command == L"controls") return Controls(args);
    if (command == L"text") return Text(args);
    if (command == L"windows") {
        for (const std::wstring& line : DescribeWindows()) Out(line);
        return 0;
    }
    if (command == L"click") return Click(args);
    if (command == L"type") return Type(args);
    if (command == L"key") return Key(args);
    if (command == L"post") return Post(args);
    return Usage();
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* raw = CommandLineToArgvW(GetCommandLineW(), &count);
    if (raw == nullptr) return 2;
    std::vector<std::wstring> args(raw + 1, raw + count);
    LocalFree(raw);
    return Run(args);
}
