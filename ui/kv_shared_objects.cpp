/*
 * Builds the fonts, brushes and bitmaps that the windows draw with, and defines the position and
 * main window handle they share. The first CreateKvSharedObjects call scales the font table for
 * the DPI it is given and fills everything; a plain flag then makes later calls return at once,
 * even with another DPI. Until that first call the objects are empty, so it has to come before the
 * drawing code that uses them.
 */
#include "ui/kv_shared_objects.h"
#include "resources/ui_resource_ids.h"
#include "ui/kit/png_resource.h"

kit::Font FontYaHei180, FontYaHei160, FontYaHei140, FontYaHei130, FontYaHei120, FontYaHei110,
    FontYaHei105, FontYaHei100, FontYaHei90, FontYaHei80;
kit::Font FontSimSun90, FontSimSun80;
kit::Brush BrushWhite, BrushBlue, BrushRed, BrushBorder;
kit::Bitmap BitmapMinimize, BitmapMinimizeHover, BitmapClose, BitmapCloseHover, BitmapBack;
SavedWindowPosition SavedWindowPos;
HWND MainWindowHandle = nullptr;

namespace {

bool sharedCreated = false;

HFONT CreatePointFont(int tenthsOfPoint, const wchar_t* face) {
    HDC screen = GetDC(nullptr);
    // 720 is 72 points to the inch times ten, since sizes come in tenths of a point: 90 at 96 DPI
    // gives 12. The minus sign asks for that character height instead of a cell height.
    int height = -MulDiv(tenthsOfPoint, GetDeviceCaps(screen, LOGPIXELSY), 720);
    ReleaseDC(nullptr, screen);
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

}  // namespace

int KvScaledFontSize(int tableSize, int dpi) {
    // Zero counts as 96 and so never reaches the division.
    if (dpi == 96 || dpi == 0) return tableSize;
    float factor = 96.0f / static_cast<float>(dpi);
    // The cast drops the fraction: 100 at 144 DPI becomes 66.
    return static_cast<int>(factor * static_cast<float>(tableSize));
}

bool KvSharedObjectsCreated() { return sharedCreated; }

void CreateKvSharedObjects(int dpi) {
    if (sharedCreated) return;
    // Set before the work, so an object that could not be made is not tried again.
    sharedCreated = true;
    const wchar_t* yaHei = L"\u5FAE\u8F6F\u96C5\u9ED1";  // 微软雅黑
    const wchar_t* simSun = L"\u5B8B\u4F53";            // 宋体
    struct { kit::Font* font; int size; const wchar_t* face; } fonts[] = {
        {&FontYaHei180, 180, yaHei}, {&FontYaHei160, 160, yaHei}, {&FontYaHei140, 140, yaHei},
        {&FontYaHei130, 130, yaHei}, {&FontYaHei120, 120, yaHei}, {&FontYaHei110, 110, yaHei},
        {&FontYaHei105, 105, yaHei}, {&FontYaHei100, 100, yaHei}, {&FontYaHei90, 90, yaHei},
        {&FontYaHei80, 80, yaHei},   {&FontSimSun90, 90, simSun}, {&FontSimSun80, 80, simSun},
    };
    for (auto& f : fonts) f.font->Reset(CreatePointFont(KvScaledFontSize(f.size, dpi), f.face));

    BrushWhite.Reset(CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF)));
    BrushBlue.Reset(CreateSolidBrush(RGB(0x00, 0x00, 0xFF)));
    BrushRed.Reset(CreateSolidBrush(RGB(0xFF, 0x00, 0x00)));
    BrushBorder.Reset(CreateSolidBrush(RGB(0xD2, 0xD2, 0xD2)));

    BitmapMinimize.Reset(kit::LoadBitmapResource(IDB_MINIMIZE));
    BitmapMinimizeHover.Reset(kit::LoadBitmapResource(IDB_MINIMIZE_HOVER));
    BitmapClose.Reset(kit::LoadBitmapResource(IDB_CLOSE));
    BitmapCloseHover.Reset(kit::LoadBitmapResource(IDB_CLOSE_HOVER));
    BitmapBack.Reset(kit::LoadBitmapResource(IDB_BACK));
}
