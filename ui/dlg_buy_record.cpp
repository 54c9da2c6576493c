#include "ui/dlg_buy_record.h"
#include <algorithm>
#include <string>
#include "foundation/ansi_text.h"
#include "model/data_store.h"
#include "resources/catalogue_resource_ids.h"
#include "resources/ui_resource_ids.h"
#include "ui/catalogue_controls.h"
#include "ui/kv_shared_objects.h"

namespace {

constexpr int kRowPitch = 96;
constexpr COLORREF kDark = RGB(0x1A, 0x1A, 0x1A);
constexpr COLORREF kGrey = RGB(0x77, 0x82, 0x99);
constexpr COLORREF kPageColour = RGB(0x58, 0x58, 0x58);
// Every control clips its siblings: the page number lies over its plate, and the labels
// reach into their values. When the window shows, the upper of two siblings paints first,
// so an unclipped lower one would cover it.
constexpr DWORD kClip = WS_CLIPSIBLINGS;

enum Column { kOrderLabel, kNameLabel, kPriceLabel, kDateLabel, kOrderValue, kNameValue, kPriceValue, kDateValue };

HBITMAP LoadPicture(UINT id) { return LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)); }

COLORREF PictureColourAt(HBITMAP picture, int x, int y) {
    kit::MemoryDC dc(nullptr);
    kit::SelectGuard select(dc, picture);
    return GetPixel(dc, x, y);
}

}  // namespace

CDlgRecords::CDlgRecords(IDataStore* store)
    : CKvDialogEx(kTemplateId),
      prevImage(LoadPicture(IDB_RECORDS_PREV)),
      prevHoverImage(LoadPicture(IDB_RECORDS_PREV_HOVER)),
      nextImage(LoadPicture(IDB_RECORDS_NEXT)),
      nextHoverImage(LoadPicture(IDB_RECORDS_NEXT_HOVER)),
      store(store) {
    width = 320;
    height = 631;
}

BOOL CDlgRecords::OnInitDialog() {
    CKvDialogEx::OnInitDialog();
    CreateShadow(IDR_PNG_SHADOW_RECORDS);
    return TRUE;
}

void CDlgRecords::InitControls() {
    MakeStaticControl(hwnd, kTitleId, SS_LEFT | kClip, L"購買記錄", 18, 42, 100, 25, FontYaHei105);
    struct Cell { const wchar_t* text; HFONT font; int x, y, w, h; DWORD style; };
    const Cell cells[8] = {
        {L"訂單號:", FontYaHei100, 17, 83, 60, 20, SS_LEFT},
        {L"訂單名稱:", FontYaHei90, 17, 107, 60, 15, SS_LEFT},
        {L"訂單金額:", FontYaHei90, 17, 127, 60, 15, SS_LEFT},
        {L"訂單日期:", FontYaHei90, 17, 147, 60, 15, SS_LEFT},
        {L"", FontYaHei90, 74, 85, 240, 20, SS_LEFTNOWORDWRAP},
        {L"", FontYaHei90, 74, 107, 200, 20, SS_LEFTNOWORDWRAP},
        {L"", FontYaHei90, 74, 127, 200, 20, SS_LEFTNOWORDWRAP},
        {L"", FontYaHei90, 74, 147, 200, 20, SS_LEFTNOWORDWRAP},
    };
    for (int r = 0; r < kRowsPerPage; ++r)
        for (int c = 0; c < 8; ++c) {
            const Cell& cell = cells[c];
            MakeStaticControl(hwnd, kRowIds[r][c], cell.style | SS_NOPREFIX | kClip, cell.text, cell.x,
                              cell.y + kRowPitch * r, cell.w, cell.h, cell.font);
        }

    pagePlateImage.Reset(LoadPicture(IDB_RECORDS_PAGE_PLATE));
    PlacePicture(MakeStaticControl(hwnd, kPagePlateId, SS_BITMAP | kClip, L"", 0, 0, 0, 0, nullptr), pagePlateImage,
                 145, 599);
    pageLabel = MakeStaticControl(hwnd, kPageLabelId, SS_CENTER | kClip, L"", 149, 602, 24, 18, FontYaHei90);
    SetWindowPos(pageLabel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The number has no background of its own: its box lies on the plate's flat middle and
    // takes its colour.
    pagePlateBrush.Reset(CreateSolidBrush(PictureColourAt(pagePlateImage, 15, 12)));

    RECT none{0, 0, 0, 0};
    prevButton.Create(L"STATIC", L"", WS_CHILD | SS_BITMAP | SS_NOTIFY | kClip, none, hwnd, kPrevId);
    nextButton.Create(L"STATIC", L"", WS_CHILD | SS_BITMAP | SS_NOTIFY | kClip, none, hwnd, kNextId);
    prevButton.SetNormalImage(prevImage);
    prevButton.SetHoverImage(prevHoverImage);
    prevButton.SetHoverEnabled(true);
    nextButton.SetNormalImage(nextImage);
    nextButton.SetHoverImage(nextHoverImage);
    nextButton.SetHoverEnabled(true);
    PlacePicture(prevButton.GetSafeHwnd(), prevImage, 100, 601);
    PlacePicture(nextButton.GetSafeHwnd(), nextImage, 201, 601);

    emptyImage.Reset(LoadPicture(IDB_RECORDS_EMPTY));
    emptyPicture = MakeStaticControl(hwnd, kEmptyPictureId, SS_BITMAP | kClip, L"", 0, 0, 0, 0, nullptr);
    PlacePicture(emptyPicture, emptyImage, 55, 185);

    RegisterRowControls();
    for (int r = 0; r < kRowsPerPage; ++r) HideRow(r);
    SetPageNumber(1);
}

// Turns the row-first ids into a column-first table: kRowIds[2][1], which is 1073, is found at
// rowControls[1][2].
void CDlgRecords::RegisterRowControls() {
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < kRowsPerPage; ++r) rowControls[c][r] = GetDlgItem(kRowIds[r][c]);
}

std::vector<BuyRecord> CDlgRecords::CopyRecords() {
    BuyRecordList list = store->GetBuyRecordList();
    return list.GetRecords();
}

// An empty list sets page 0. Both buttons then have no effect while the list stays empty, since
// GetPageSlice refuses pages -1 and 1.
void CDlgRecords::RefreshData() {
    std::vector<BuyRecord> records = CopyRecords();
    if (records.empty()) {
        ShowWindow(emptyPicture, SW_SHOW);
        hasRecords = false;
        for (int r = 0; r < kRowsPerPage; ++r) HideRow(r);
        SetPageNumber(0);
        return;
    }
    ShowWindow(emptyPicture, SW_HIDE);
    hasRecords = true;
    GoToPage(1);
}

// Cuts out page n, counted from 1. With 12 records page 3 starts at 10 and ends at min(12, 15),
// giving two records; page 4 starts at 15 and page 0 at -5, so both are refused and the slice is
// left alone.
bool CDlgRecords::GetPageSlice(const std::vector<BuyRecord>& records, int n, std::vector<BuyRecord>& slice) {
    // Worked out in long long so that a large n cannot overflow. The 5 has to agree with
    // kRowsPerPage.
    const long long start = 5LL * n - 5;
    if (start < 0 || start >= static_cast<long long>(records.size())) return false;
    const size_t end = std::min(records.size(), static_cast<size_t>(start) + kRowsPerPage);
    slice.assign(records.begin() + static_cast<ptrdiff_t>(start), records.begin() + static_cast<ptrdiff_t>(end));
    return true;
}

bool CDlgRecords::GoToPage(int n) {
    std::vector<BuyRecord> slice;
    // The slice is obtained before the number or the rows change, so a refused page leaves the
    // window as it was.
    if (!GetPageSlice(CopyRecords(), n, slice)) return false;
    SetPageNumber(n);
    ShowRows(slice);
    return true;
}

// Changes the stored number and the label only; the rows are not reloaded.
void CDlgRecords::SetPageNumber(int n) {
    page = n;
    SetWindowTextW(pageLabel, std::to_wstring(n).c_str());
}

// Rows beyond the slice are hidden, or a short last page would still show records of the page
// before: with two records, rows 2 to 4 disappear.
void CDlgRecords::ShowRows(const std::vector<BuyRecord>& slice) {
    for (int r = 0; r < kRowsPerPage; ++r) {
        if (r < static_cast<int>(slice.size()))
            FillRow(r, slice[static_cast<size_t>(r)]);
        else
            HideRow(r);
    }
}

void CDlgRecords::FillRow(int row, const BuyRecord& record) {
    // In the order of the value columns, as value i goes to column kOrderValue + i.
    const std::string values[4] = {record.GetOrderNumber(), record.GetServiceName(), record.GetPrice(),
                                   record.GetPayTime()};
    for (int i = 0; i < 4; ++i) {
        HWND value = rowControls[kOrderValue + i][row];
        SetWindowTextW(value, AnsiToWide(values[i]).c_str());
        InvalidateRect(value, nullptr, TRUE);
    }
    for (int c = kOrderLabel; c <= kDateLabel; ++c) ShowWindow(rowControls[c][row], SW_SHOW);
    // Hidden and shown again so that the transparent values are drawn over a fresh background.
    for (int c = kOrderValue; c <= kDateValue; ++c) {
        ShowWindow(rowControls[c][row], SW_HIDE);
        ShowWindow(rowControls[c][row], SW_SHOW);
    }
}

void CDlgRecords::HideRow(int row) {
    for (int c = 0; c < 8; ++c) ShowWindow(rowControls[c][row], SW_HIDE);
}

void CDlgRecords::OnCtlColorHook(HDC dc, HWND control, UINT) {
    const int id = GetDlgCtrlID(control);
    if (id == static_cast<int>(kTitleId)) {
        SetTextColor(dc, kGrey);
        return;
    }
    for (int r = 0; r < kRowsPerPage; ++r)
        for (int c = 0; c < 8; ++c)
            if (id == static_cast<int>(kRowIds[r][c])) {
                SetTextColor(dc, (c == kOrderLabel || c == kOrderValue) ? kDark : kGrey);
                return;
            }
}

// The page number is not checked here: GoToPage refuses a step before the first page or past the
// last.
bool CDlgRecords::OnCommand(WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) != STN_CLICKED) return false;
    if (LOWORD(wParam) == kPrevId) {
        GoToPage(page - 1);
        return true;
    }
    if (LOWORD(wParam) == kNextId) {
        GoToPage(page + 1);
        return true;
    }
    return false;
}

void CDlgRecords::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    kit::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(0xEA, 0xEA, 0xEA)));
    kit::SelectGuard select(dc, pen);
    auto line = [dc](int y) {
        MoveToEx(dc, 0, y, nullptr);
        // LineTo leaves out its end point, so the line covers x from 0 to 319, the full width of
        // the window.
        LineTo(dc, 320, y);
    };
    line(106);
    line(588);
    // Gives lines at 202, 298, 394 and 490, one between each two neighbouring rows; the next would
    // be 586, which the condition excludes. The line at 588 closes the list.
    if (hasRecords)
        for (int y = 202; y < 586; y += kRowPitch) line(y);
    EndPaint(hwnd, &paint);
}

bool CDlgRecords::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_PAINT:
        OnPaint();
        result = 0;
        return true;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) != pageLabel || !pagePlateBrush) break;
        SetTextColor(reinterpret_cast<HDC>(wParam), kPageColour);
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        result = reinterpret_cast<LRESULT>(pagePlateBrush.Get());
        return true;
    default:
        break;
    }
    return CKvDialogEx::OnMessage(message, wParam, lParam, result);
}
