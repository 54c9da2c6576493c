/*
 * Sets up the browser panel from one table, whose row index ties each picture, icon and label
 * together. The constructor loads the bitmaps into icons, and InitControls hands them to the
 * picture controls, so both must use the same order. InitControls also sizes each label to its
 * measured name, and OnCtlColorHook finds the labels by id to colour them.
 */
#include "ui/rgn_dlg_main_browser.h"
#include <cwchar>
#include "resources/main_window_resource_ids.h"
#include "ui/control_layout.h"
#include "ui/kit/png_resource.h"
#include "ui/kv_shared_objects.h"

namespace {

// kBrowsers sizes both the table and icons, so it must change together with the rows: a row left
// empty would have a null name, which wcslen cannot take.
struct Browser {
    UINT picture;
    int pictureId;
    int nameId;
    const wchar_t* name;
    int nameX;
};

// In panel order; the pictures sit at x = 19 + 51 i.
constexpr Browser kBrowserTable[CRgnDlgMainBrowser::kBrowsers] = {
    {IDB_BROWSER_CHROME, IDC_BROWSER_CHROME, IDC_BROWSER_CHROME_NAME, L"Chrome", 19},
    {IDB_BROWSER_IE, IDC_BROWSER_IE, IDC_BROWSER_IE_NAME, L"IE", 89},
    {IDB_BROWSER_QQ, IDC_BROWSER_QQ, IDC_BROWSER_QQ_NAME, L"QQ", 131},
    {IDB_BROWSER_2345, IDC_BROWSER_2345, IDC_BROWSER_2345_NAME, L"2345", 179},
    {IDB_BROWSER_360, IDC_BROWSER_360, IDC_BROWSER_360_NAME, L"360", 234},
};

}  // namespace

CRgnDlgMainBrowser::CRgnDlgMainBrowser(HWND parent) : CChildDlgRgnBase(IDD_MAIN_BROWSER_PANEL, parent) {
    for (int i = 0; i < kBrowsers; ++i) icons[i].Reset(kit::LoadBitmapResource(kBrowserTable[i].picture));
}

void CRgnDlgMainBrowser::InitControls() {
    for (int i = 0; i < kBrowsers; ++i) {
        const Browser& b = kBrowserTable[i];
        SetControlPicture(hwnd, b.pictureId, icons[i]);
        PlaceControl(hwnd, b.pictureId, 19 + 51 * i, 14);
        // A label keeps its size: as wide as its name in the small font.
        SetDlgItemTextW(hwnd, b.nameId, b.name);
        SetControlFont(hwnd, b.nameId, FontYaHei80);
        HWND label = GetDlgItem(b.nameId);
        SIZE extent{};
        if (HDC dc = GetDC(label)) {
            // A device context does not take on the control's font by itself, so the font is
            // selected for measuring and the previous one put back before the release.
            HGDIOBJ previous = SelectObject(dc, FontYaHei80.Get());
            GetTextExtentPoint32W(dc, b.name, static_cast<int>(wcslen(b.name)), &extent);
            SelectObject(dc, previous);
            ReleaseDC(label, dc);
        }
        // Two units of slack are added to the measured width; the height is used as measured.
        PlaceControl(hwnd, b.nameId, b.nameX, 55, extent.cx + 2, extent.cy);
    }
}

void CRgnDlgMainBrowser::OnCtlColorHook(HDC dc, HWND control, UINT) {
    const int id = GetDlgCtrlID(control);
    for (const Browser& b : kBrowserTable)
        if (id == b.nameId) SetTextColor(dc, RGB(0x77, 0x82, 0x99));
}
