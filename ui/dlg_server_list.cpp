#include "ui/dlg_server_list.h"
#include <algorithm>
#include <cstdio>
#include "client/messages.h"
#include "connection/vpn.h"
#include "foundation/ansi_text.h"
#include "model/data_manager.h"
#include "model/server_selecter.h"
#include "resources/server_pages_resource_ids.h"
#include "ui/control_layout.h"
#include "ui/dlg_tip.h"
#include "ui/image_func.h"
#include "ui/kit/png_resource.h"
#include "ui/kv_shared_objects.h"

namespace {

// A row's control id is its column's base plus the row number, with 50 ids to a column: row 49's
// ping is 1249, and 1250 is already the first mark.
constexpr UINT kIconIdBase = 1100;
constexpr UINT kNameIdBase = 1150;
constexpr UINT kPingIdBase = 1200;
constexpr UINT kMarkIdBase = 1250;
constexpr UINT kPingIdEnd = 1250;  // ping colours cover 1200 to 1249
constexpr UINT kPingPeriodMs = 100;
constexpr UINT kTipMs = 2000;

// The control starts hidden, as WS_VISIBLE is not added; ShowRow brings it up. For a child window
// the menu argument carries the control id.
HWND CreateChild(HWND parent, UINT id, DWORD style, int x, int y, int w, int h) {
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// The round trip is read only when the server is neither queued nor failed. Half of it is shown,
// in whole milliseconds: 85 gives "42 ms".
std::string PingText(const SServer& server) {
    if (server.IsQueued()) return "檢測中";
    if (server.IsFailed()) return "超時";
    char text[32];
    std::snprintf(text, sizeof(text), "%d ms", server.GetRoundTrip() / 2);
    return text;
}

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesW(AnsiToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The tip on a VIP-only row, in the program's tip window.
class TipWindow : public ServerListTip {
public:
    TipWindow() { window.Create(nullptr); }
    void Show(const std::string& text) override {
        window.SetTipText(text);
        // The height must be set before ShowDialog, which lays out and centres the window by it.
        window.FitHeightToText(text);
        window.ShowDialog();
    }
    void Hide() override { window.HideDialog(); }

private:
    CDlgTips window;
};

}  // namespace

std::unique_ptr<ServerListTip> CDlgServerList::CreateVipTip() { return std::make_unique<TipWindow>(); }

CDlgServerList::CDlgServerList() : CKvDialogEx(IDD_SERVER_LIST) {
    height = 535;
    selectedMarkImage.Reset(kit::LoadBitmapResource(IDB_SERVER_SELECTED));
    unselectedMarkImage.Reset(kit::LoadBitmapResource(IDB_SERVER_UNSELECTED));
    backgroundImage.Reset(kit::LoadBitmapResource(IDB_SERVER_LIST_BACKGROUND));
}

CDlgServerList::~CDlgServerList() {
    // The rows show our bitmaps: the window goes before them.
    DestroyWindow();
}

BOOL CDlgServerList::OnInitDialog() {
    CKvDialogEx::OnInitDialog();
    // Made here and not in the constructor: CreateVipTip is virtual, and a call from the
    // constructor would not reach an override.
    vipTip = CreateVipTip();
    return TRUE;
}

void CDlgServerList::CreateCustomControls() { EnsureRows(kInitialRows); }

void CDlgServerList::InitControls() {
    groupHeader = GetDlgItem(IDC_SERVER_GROUP_HEADER);
    pingHeader = GetDlgItem(IDC_SERVER_PING_HEADER);
    hintText = GetDlgItem(IDC_SERVER_HINT);
    struct { HWND control; const wchar_t* text; HFONT font; int x, y, w, h; } headings[] = {
        {groupHeader, L"服務器群組", FontYaHei100, 21, 45, 100, 20},
        {pingHeader, L"ping值", FontYaHei100, 230, 45, 80, 20},
        {hintText, L"請選擇ping值較低的服務器連接", FontYaHei80, 24, 85, 200, 15},  // below no rows yet
    };
    for (const auto& h : headings) {
        SendMessageW(h.control, WM_SETFONT, reinterpret_cast<WPARAM>(h.font), FALSE);
        SetWindowTextW(h.control, h.text);
        SetWindowPos(h.control, nullptr, h.x, h.y, h.w, h.h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Adds the rows from the present count up to n and never removes one, so a repeated call with the
// same n does nothing. Each pass appends one entry to all six row vectors, which keeps them
// equally long. Row 2 starts at 71 + 56 * 2 = 183.
void CDlgServerList::EnsureRows(int n) {
    for (int i = static_cast<int>(rowIcons.size()); i < n; ++i) {
        const UINT row = static_cast<UINT>(i);
        const int top = kHeadingBottom + kRowHeight * i;
        rowIcons.push_back(CreateChild(hwnd, kIconIdBase + row, SS_BITMAP, 15, top + 6, 20, 20));
        HWND name = CreateChild(hwnd, kNameIdBase + row, SS_LEFT, 70, top + 17, 150, 30);
        SendMessageW(name, WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei110.Get()), FALSE);
        rowNames.push_back(name);
        HWND ping = CreateChild(hwnd, kPingIdBase + row, SS_LEFT, 230, top + 17, 50, 30);
        SendMessageW(ping, WM_SETFONT, reinterpret_cast<WPARAM>(FontYaHei100.Get()), FALSE);
        rowPings.push_back(ping);
        // Held by pointer, so the control object keeps its address when the vector grows.
        auto mark = std::make_unique<CStaticKv>();
        RECT at{280, top + 17, 300, top + 37};
        mark->Create(L"STATIC", L"", WS_CHILD | SS_BITMAP, at, hwnd, kMarkIdBase + row);
        mark->SetImage(unselectedMarkImage);
        rowMarks.push_back(std::move(mark));
        // No picture yet: SetRowIcon asks for one before it skips a known path, so the first load
        // is not skipped.
        rowPictures.push_back(nullptr);
        rowPicturePaths.emplace_back();
    }
}

void CDlgServerList::ShowRow(int row, bool show) {
    const int how = show ? SW_SHOW : SW_HIDE;
    const size_t r = static_cast<size_t>(row);
    ShowWindow(rowIcons[r], how);
    ShowWindow(rowNames[r], how);
    ShowWindow(rowPings[r], how);
    ShowWindow(rowMarks[r]->GetSafeHwnd(), how);
}

void CDlgServerList::RefreshData() {
    VPN* vpn = VPN::GetInstance();
    vpn->PingAllServers();
    ServerGroupA current;
    const ServerList list = vpn->GetServerList();
    const std::string chosenId = vpn->GetChosenGroupId();
    // Without a chosen group `current` stays as constructed, and FillRows marks a row only when it
    // is valid.
    if (!chosenId.empty()) list.FindGroup(chosenId, current);
    groups = list.GetAvailableGroups();
    const int n = static_cast<int>(groups.size());
    EnsureRows(n);
    // The window grows with the list: five groups give a height of 411, the lower line at 351 and
    // the hint at 365.
    height = kRowHeight * n + 131;
    Relayout();
    SetWindowPos(hintText, nullptr, 24, kRowHeight * n + 85, 200, 15, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A row of an earlier showing is not handed over again: backing out without a click
    // gives the chosen group's row (or -1 when it is not listed), which changes nothing.
    selectedRow = -1;
    FillRows(groups, current);
    // Started before the first update, which stops it at once when no ping is pending.
    SetTimer(hwnd, kPingTimer, kPingPeriodMs, nullptr);
    UpdatePings(groups);
}

// Needs EnsureRows for the list's length first, as the row vectors are indexed unchecked. Sets
// selectedRow only on a match, so the caller clears it beforehand.
void CDlgServerList::FillRows(const std::vector<ServerGroupA>& list, const ServerGroupA& current) {
    rowCount = static_cast<int>(list.size());
    for (int i = 0; i < rowCount; ++i) {
        const ServerGroupA& group = list[static_cast<size_t>(i)];
        SetRowIcon(group, i);
        ShowRow(i, true);
        SetWindowTextW(rowNames[static_cast<size_t>(i)], AnsiToWide(group.GetGroupName()).c_str());
        // Name and id must both match for a row to count as the chosen group.
        const bool isCurrent = current.IsValid() && current.GetGroupName() == group.GetGroupName() &&
                               current.GetGroupId() == group.GetGroupId();
        if (isCurrent) selectedRow = i;
        rowMarks[static_cast<size_t>(i)]->SetImage(isCurrent ? selectedMarkImage : unselectedMarkImage);
    }
    // Rows left from a longer list are hidden and kept for later use.
    for (int i = rowCount; i < static_cast<int>(rowIcons.size()); ++i) ShowRow(i, false);
}

// Loads the picture when the path is new or none is held. Each failing step returns before the
// control, picture or path is touched, so the next fill tries again.
void CDlgServerList::SetRowIcon(const ServerGroupA& group, int row) {
    const size_t r = static_cast<size_t>(row);
    const std::string path = group.GetImagePath();
    if (path == rowPicturePaths[r] && rowPictures[r]) return;
    if (!IsFile(path)) return;
    kit::Image source;
    auto thumbnail = std::make_unique<kit::Image>();
    if (!source.Load(AnsiToWide(path).c_str())) return;
    ImageFunc::MakeThumbnail(source, *thumbnail);
    if (thumbnail->IsNull()) return;
    // The control gets the new bitmap before the old one is released, so it is not left showing a
    // deleted one.
    SendMessageW(rowIcons[r], STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(thumbnail->Get()));
    rowPictures[r] = std::move(thumbnail);  // the previous picture, if any, is released here
    rowPicturePaths[r] = path;
}

// Works on fresh copies of the groups, whose number may differ from the controls made, hence the
// smaller of the two counts.
void CDlgServerList::UpdatePings(const std::vector<ServerGroupA>& list) {
    bool pending = false;
    const size_t rows = std::min(list.size(), rowPings.size());
    for (size_t j = 0; j < rows; ++j) {
        const SServer& server = list[j].GetServerRef();
        pending = pending || server.IsQueued();
        const std::wstring text = AnsiToWide(PingText(server));
        // Ticks come every 100 ms; skipping equal text spares the row a needless hide and show.
        if (text == ControlText(rowPings[j])) continue;
        SetWindowTextW(rowPings[j], text.c_str());
        // Hidden and shown again so that it repaints over the background picture.
        ShowWindow(rowPings[j], SW_HIDE);
        ShowWindow(rowPings[j], SW_SHOW);
    }
    // No ping is queued any more, so the polling ends until the next RefreshData.
    if (!pending) KillTimer(hwnd, kPingTimer);
}

void CDlgServerList::SelectRow(int row) {
    selectedRow = row;
    for (int i = 0; i < rowCount; ++i)
        rowMarks[static_cast<size_t>(i)]->SetImage(i == row ? selectedMarkImage : unselectedMarkImage);
}

// Turns the height of the click into a row: y = 200 gives (200 - 71) / 56 = 2. Clicks on the
// headings or below the last row return true, clicks on a row false.
bool CDlgServerList::OnLButtonDownAt(UINT, int, int y) {
    if (y <= kHeadingBottom) return true;
    const int row = (y - kHeadingBottom) / kRowHeight;
    if (row < 0 || row >= rowCount) return true;
    if (VPN::GetInstance()->IsGroupSelectable(static_cast<uint32_t>(row))) {
        SelectRow(row);
        return false;
    }
    // A row that may not be selected leaves the marks and selectedRow as they were.
    if (vipTip) {
        vipTip->Show("當前爲VIP線路");
        // Setting a timer that is already running restarts it, so another such click gives the tip
        // its full two seconds again.
        SetTimer(hwnd, kTipTimer, kTipMs, nullptr);
    }
    return false;
}

void CDlgServerList::OnBackButton() {
    HideDialog();
    // Widened through INT_PTR so that -1 keeps its sign and the receiver can cast it back.
    Post(WM_SERVER_CHOSEN, static_cast<WPARAM>(static_cast<INT_PTR>(selectedRow)), 0);
}

void CDlgServerList::OnCtlColorHook(HDC dc, HWND control, UINT) {
    const UINT id = static_cast<UINT>(GetDlgCtrlID(control));
    if (id == IDC_SERVER_GROUP_HEADER || id == IDC_SERVER_HINT) {
        SetTextColor(dc, RGB(0x94, 0x96, 0xA1));
    } else if (id == IDC_SERVER_PING_HEADER) {
        SetTextColor(dc, RGB(0x7F, 0x82, 0x8F));
    } else if (id >= kPingIdBase && id < kPingIdEnd) {
        // The row is found by its handle, and its colour follows the same state that PingText puts
        // into words.
        for (size_t r = 0; r < rowPings.size(); ++r) {
            if (rowPings[r] != control) continue;
            // There can be more ping controls than groups; a spare one has no server to take a
            // colour from.
            if (r >= groups.size()) return;
            const SServer& server = groups[r].GetServerRef();
            SetTextColor(dc, server.IsQueued()   ? RGB(0xDB, 0xA0, 0x00)
                             : server.IsFailed() ? RGB(0xFF, 0x00, 0x00)
                                                 : RGB(0x19, 0xB4, 0x1A));
            return;
        }
    }
}

void CDlgServerList::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    kit::GdiObject<HPEN> line(CreatePen(PS_SOLID, 1, RGB(0xEA, 0xEA, 0xEA)));
    kit::SelectGuard select(dc, line);
    // Uses the current group count, so three groups put the second line at 71 + 168 = 239.
    const int lower = kHeadingBottom + kRowHeight * static_cast<int>(groups.size());
    for (int y : {kHeadingBottom, lower}) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, 320, y);
    }
    EndPaint(hwnd, &paint);
}

bool CDlgServerList::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT client{};
        GetClientRect(hwnd, &client);
        kit::MemoryDC memory(dc);
        kit::SelectGuard select(memory, backgroundImage);
        SetStretchBltMode(dc, COLORONCOLOR);
        // The window's height varies with the rows, so the 320 by 410 picture is stretched to the
        // client area. The TRUE result tells Windows that the background is done.
        StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, 320, 410, SRCCOPY);
        result = TRUE;
        return true;
    }
    case WM_PAINT:
        OnPaint();
        result = 0;
        return true;
    case WM_TIMER:
        if (wParam == kPingTimer) {
            // `groups` is replaced before the texts, because OnCtlColorHook takes the colours from
            // it when they repaint.
            groups = VPN::GetInstance()->GetServerList().GetAvailableGroups();
            UpdatePings(groups);
        } else if (wParam == kTipTimer) {
            // Windows timers repeat, so this one is stopped at its first tick.
            KillTimer(hwnd, kTipTimer);
            if (vipTip) vipTip->Hide();
        }
        return false;
    default:
        break;
    }
    return CKvDialogEx::OnMessage(message, wParam, lParam, result);
}
