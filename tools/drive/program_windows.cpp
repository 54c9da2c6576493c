/*
 * Puts the calling thread on a desktop, finds top-level windows there by the control ids they
 * hold, and reads the place, state and text of their controls. The desktop has to be chosen first,
 * because EnumWindows looks at the one the thread is on. The enumeration callbacks receive their
 * search or result list through the LPARAM. FindControl chooses from a list that ListControls
 * builds anew at each call, so its answer is a picture of that moment.
 */
#include "tools/drive/program_windows.h"

#include <climits>

namespace {

RECT PlaceInClient(HWND top, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    // The rectangle is mapped as two points; the null source window stands for screen coordinates.
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

long long DistanceSquared(const RECT& place, POINT point) {
    const long long dx = (place.left + place.right) / 2 - point.x;
    const long long dy = (place.top + place.bottom) / 2 - point.y;
    return dx * dx + dy * dy;
}

}  // namespace

namespace {
// Kept open for the life of the process: the thread stays on it.
HDESK desktop = nullptr;
}  // namespace

bool MakeDesktop(const std::wstring& name) {
    if (name.empty()) return true;
    desktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    // SetThreadDesktop fails once the thread has windows or hooks, so this has to come before the
    // thread makes any.
    if (desktop == nullptr || !SetThreadDesktop(desktop)) return false;
    // The desktop's own window is made now, once: made by two programs at the same
    // moment (the program starting, a driver looking for its windows), it can hang both.
    return GetDesktopWindow() != nullptr;
}

bool UseDesktop(const std::wstring& name, DWORD waitMs) {
    if (name.empty()) return true;
    const DWORD start = GetTickCount();
    while ((desktop = OpenDesktopW(name.c_str(), 0, FALSE, GENERIC_ALL)) == nullptr) {
        // The unsigned difference stays right when the tick count wraps. With `waitMs` 0 the first
        // failed open returns at once.
        if (GetTickCount() - start >= waitMs) return false;
        Sleep(50);
    }
    return SetThreadDesktop(desktop) != FALSE;
}

std::vector<int> ParseIdList(const std::wstring& text) {
    std::vector<int> ids;
    size_t at = 0;
    // The `<=` lets a trailing comma be noticed: for "1010," the second round starts at 5, the
    // text's size, finds an empty part and rejects the whole list. An empty text is rejected the
    // same way.
    while (at <= text.size()) {
        const size_t comma = text.find(L',', at);
        const std::wstring part = text.substr(at, comma == std::wstring::npos ? std::wstring::npos : comma - at);
        if (part.empty() || part.find_first_not_of(L"0123456789") != std::wstring::npos) return {};
        ids.push_back(std::stoi(part));
        if (comma == std::wstring::npos) break;
        at = comma + 1;
    }
    return ids;
}

namespace {

struct WindowSearch {
    const std::vector<int>* ids;
    HWND found;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (!IsWindowVisible(window)) return TRUE;
    for (int id : *search->ids)
        if (GetDlgItem(window, id) == nullptr) return TRUE;
    // Returning FALSE stops the enumeration, so the first match, the one nearest the front, is
    // kept.
    search->found = window;
    return FALSE;
}

}  // namespace

HWND FindShownWindow(const std::vector<int>& ids) {
    WindowSearch search{&ids, nullptr};
    EnumWindows(&CheckWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    // WM_GETTEXT also reads the text of controls in other processes, and the timeout keeps a hung
    // program from blocking the caller. If it fails, GetWindowTextW is tried, which for another
    // process's window reads the stored caption without sending a message. Text beyond 1023
    // characters is cut.
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                             &copied))
        return GetWindowTextW(window, text, 1024) > 0 ? text : L"";
    return std::wstring(text, copied);
}

namespace {

struct ControlWalk {
    HWND top;
    std::vector<ControlInfo> found;
};

BOOL CALLBACK AddControl(HWND child, LPARAM data) {
    auto* walk = reinterpret_cast<ControlWalk*>(data);
    ControlInfo info;
    info.handle = child;
    info.id = GetDlgCtrlID(child);
    info.place = PlaceInClient(walk->top, child);
    info.visible = IsWindowVisible(child) != FALSE;
    info.className = ClassOf(child);
    info.text = TextOf(child);
    walk->found.push_back(std::move(info));
    return TRUE;
}

}  // namespace

std::vector<ControlInfo> ListControls(HWND top) {
    ControlWalk walk{top, {}};
    EnumChildWindows(top, &AddControl, reinterpret_cast<LPARAM>(&walk));
    return walk.found;
}

namespace {

BOOL CALLBACK DescribeWindow(HWND window, LPARAM data) {
    RECT r{};
    GetWindowRect(window, &r);
    wchar_t line[160];
    wsprintfW(line, L"%p %s (%d,%d)-(%d,%d) ex %08lx children", static_cast<void*>(window),
              IsWindowVisible(window) ? L"shown" : L"hidden", r.left, r.top, r.right, r.bottom,
              static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    // The ids are added to a string rather than to the fixed buffer, as the number of children has
    // no set limit.
    std::wstring text = line;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        text += L" " + std::to_wstring(GetDlgCtrlID(child));
    reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(text);
    return TRUE;
}

}  // namespace

std::vector<std::wstring> DescribeWindows() {
    std::vector<std::wstring> lines;
    EnumWindows(&DescribeWindow, reinterpret_cast<LPARAM>(&lines));
    return lines;
}

bool FindControl(HWND top, int id, POINT around, ControlInfo& found) {
    long long best = LLONG_MAX;
    bool bestVisible = false;
    bool any = false;
    for (ControlInfo& control : ListControls(top)) {
        if (control.id != id) continue;
        // A place that holds the point gets -1 and so beats even a centre at distance 0. A centre
        // 3 and 4 pixels away gets 25. Between equals the earlier in z-order stays, since the
        // comparison is strict.
        const long long distance = PtInRect(&control.place, around) ? -1 : DistanceSquared(control.place, around);
        // A visible control beats a hidden one whatever the distance.
        const bool better = !any || (control.visible && !bestVisible) ||
                            (control.visible == bestVisible && distance < best);
        if (!better) continue;
        any = true;
        best = distance;
        bestVisible = control.visible;
        found = std::move(control);
    }
    return any;
}
