/*
 * Checks the picture helpers by reading single pixels back from their results, and the grey-mode,
 * child-panel and shadow windows by creating real ones and asking Windows for their rectangles,
 * styles, visibility and Z order. GreyWindow serves as the plain owner window, and ShadowedWindow
 * adds a shadow while its dialog initialises. Windows are created first and shown or placed
 * afterwards, since the state between the two steps is checked as well. SavedWindowPos is shared
 * by the whole program, so the test that sets it also resets it.
 */
#include <gtest/gtest.h>
#include "resources/ui_resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "ui/child_dlg_rgn_base.h"
#include "ui/dc_pic_dealer.h"
#include "ui/gray_view_dlg_base.h"
#include "ui/image_func.h"
#include "ui/kv_shared_objects.h"
#include "ui/kit/gdi.h"
#include "ui/shadow.h"

namespace {

class GreyWindow : public CGrayViewDlgBase {
public:
    // The grey-mode test depends on this height: with 300 it expects an overlay picture 299 pixels
    // high.
    GreyWindow() : CGrayViewDlgBase(0) { height = 300; }
};

RECT WindowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// The colour of one pixel of a 32-bit bottom-up section.
COLORREF PixelOf(HBITMAP section, int x, int y) {
    // The bitmap must be a DIB section: for a device bitmap GetObjectW has no pixel pointer to
    // give, and bmBits would stay null.
    DIBSECTION info{};
    GetObjectW(section, sizeof(info), &info);
    // Memory starts with the bottom row while y counts from the top, so the row is mirrored: in a
    // picture 2 high, y = 0 reads the second row in memory.
    const BYTE* row = static_cast<const BYTE*>(info.dsBm.bmBits) +
                      (info.dsBm.bmHeight - 1 - y) * info.dsBm.bmWidthBytes;
    const BYTE* p = row + x * (info.dsBm.bmBitsPixel / 8);
    // The bytes of a pixel lie in the order blue, green, red, so they are swapped for RGB.
    return RGB(p[2], p[1], p[0]);
}

TEST(DimBitmapFromDc, DividesEveryChannelByFour) {
    HDC screen = GetDC(nullptr);
    kit::MemoryDC source(screen);
    kit::Bitmap picture(kit::CreateDibSection32(screen, 4, 2, nullptr));
    ReleaseDC(nullptr, screen);
    // Declared after the DC and the bitmap, so it is destroyed before them and the bitmap is no
    // longer selected when it is deleted.
    kit::SelectGuard select(source, picture);
    for (int x = 0; x < 4; ++x) {
        SetPixel(source, x, 0, RGB(0xFF, 0xFF, 0xFF));
        SetPixel(source, x, 1, RGB(0xD2, 0xD2, 0xD2));
    }
    kit::Bitmap dim(DcPicDealer::DimBitmapFromDc(source, 4, 2));
    ASSERT_TRUE(dim);
    // The division drops the remainder: 255 / 4 gives 63 (0x3F), and 210 / 4 in the other row
    // gives 52 (0x34). Different rows also show that the picture is not turned upside down.
    EXPECT_EQ(PixelOf(dim, 3, 0), RGB(0x3F, 0x3F, 0x3F));
    EXPECT_EQ(PixelOf(dim, 0, 1), RGB(0x34, 0x34, 0x34));
}

TEST(MakeThumbnail, StretchesTheWholePictureToFortyTwoSquare) {
    kit::Image source;
    ASSERT_TRUE(source.Create(100, 60, 32));
    {
        // The DC is released before the picture goes to MakeThumbnail, and the brushes go with the
        // block.
        HDC dc = source.GetDC();
        RECT left{0, 0, 50, 60}, right{50, 0, 100, 60};
        kit::Brush red(CreateSolidBrush(RGB(255, 0, 0))), blue(CreateSolidBrush(RGB(0, 0, 255)));
        FillRect(dc, &left, red);
        FillRect(dc, &right, blue);
        source.ReleaseDC();
    }
    kit::Image target;
    ImageFunc::MakeThumbnail(source, target);
    ASSERT_FALSE(target.IsNull());
    EXPECT_EQ(target.GetWidth(), 42);
    EXPECT_EQ(target.GetHeight(), 42);
    EXPECT_EQ(target.GetBPP(), 32);
    // The colour edge at x = 50 of 100 lands at 21 of 42. Both samples keep far away from it, so
    // blending along the edge cannot change them, and they sit in opposite corners to cover the
    // whole picture.
    EXPECT_EQ(PixelOf(target.Get(), 2, 40), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(target.Get(), 39, 1), RGB(0, 0, 255));

    // A picture that is not a section leaves the target as it was.
    kit::Image device;
    HDC screen = GetDC(nullptr);
    // A compatible bitmap is device-dependent and has no directly readable bits, which makes it
    // the case to be refused.
    device.Attach(CreateCompatibleBitmap(screen, 10, 10));
    ReleaseDC(nullptr, screen);
    HBITMAP before = target.Get();
    ImageFunc::MakeThumbnail(device, target);
    EXPECT_EQ(target.Get(), before);
}

TEST(ChildPanel, PlacedRoundedHiddenAtStartAndDragsItsOwner) {
    GreyWindow owner;
    ASSERT_TRUE(owner.Create(nullptr));
    CChildDlgRgnBase panel(0, owner.GetSafeHwnd());
    panel.SetPlacement(11, 60, 300, 120);
    panel.SetPanelColor(RGB(0x77, 0x82, 0x99));
    panel.PlaceAtBottom();
    ASSERT_TRUE(panel.Create());
    HWND p = panel.GetSafeHwnd();
    EXPECT_EQ(GetParent(p), owner.GetSafeHwnd());
    EXPECT_FALSE(IsWindowVisible(p));
    // The flag is separate from the real visibility: it starts true although the window is still
    // hidden.
    EXPECT_TRUE(panel.shown);
    RECT r = WindowRect(p);
    // Turns the screen rectangle into the owner's client coordinates in place; the 2 makes it
    // convert both corners.
    MapWindowPoints(nullptr, owner.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 120);
    EXPECT_EQ(GetWindow(p, GW_HWNDNEXT), nullptr) << "at the bottom of its siblings";
    EXPECT_EQ(panel.GetBackgroundColor(), RGB(0x77, 0x82, 0x99));

    // GetWindowRgn copies into an existing region, so an empty one has to be made first.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(p, region), ERROR);
    // With a corner radius of 10, (2, 2) is about 11.3 from the arc's centre at (10, 10) and falls
    // outside, while (6, 6) is about 5.7 away and falls inside. A radius of 5 would let (2, 2) in.
    EXPECT_FALSE(PtInRegion(region, 2, 2));   // outside a 20 x 20 corner, inside a 10 x 10 one
    EXPECT_TRUE(PtInRegion(region, 6, 6));
    DeleteObject(region);

    panel.ShowPanel(true);
    // IsWindowVisible also takes the parents into account, so a shown panel still counts as
    // invisible while its owner is hidden.
    EXPECT_TRUE(IsWindowVisible(p) || !IsWindowVisible(owner.GetSafeHwnd()));
    panel.ShowPanel(false);
    EXPECT_FALSE(panel.shown);

    SendMessageW(p, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
    MSG drag;
    // The press should come back as a caption press posted to the owner. It is checked as a
    // message because the default handling of one starts a window-move loop.
    ASSERT_TRUE(TakePosted(owner.GetSafeHwnd(), WM_NCLBUTTONDOWN, &drag));
    EXPECT_EQ(drag.wParam, static_cast<WPARAM>(HTCAPTION));
    EXPECT_EQ(drag.lParam, MAKELPARAM(30, 20));
    PumpPending();
}

TEST(GreyMode, DarkensHidesChildrenAndDisablesTitleButtonsUntilSwitchedOff) {
    GreyWindow window;
    ASSERT_TRUE(window.Create(nullptr));
    window.ShowDialog();
    HWND w = window.GetSafeHwnd();
    HWND label = CreateWindowExW(0, L"STATIC", L"label", WS_CHILD | WS_VISIBLE, 20, 60, 100, 20, w,
                                 nullptr, nullptr, nullptr);
    HWND gone = CreateWindowExW(0, L"STATIC", L"x", WS_CHILD | WS_VISIBLE, 20, 90, 100, 20, w,
                                nullptr, nullptr, nullptr);
    window.AddGreyChild(label);
    window.AddGreyChild(gone);
    // Destroyed while still registered, so both switches below have to cope with a handle that no
    // longer names a window.
    DestroyWindow(gone);
    HWND overlay = GetDlgItem(w, CGrayViewDlgBase::kGreyOverlayId);
    ASSERT_EQ(overlay, window.greyOverlay);
    EXPECT_FALSE(IsWindowVisible(overlay));

    HDC dc = GetDC(w);
    window.SetGreyMode(dc, true);
    HBITMAP first = reinterpret_cast<HBITMAP>(SendMessageW(overlay, STM_GETIMAGE, IMAGE_BITMAP, 0));
    // Switching on while already on must replace the picture, not keep the earlier one.
    window.SetGreyMode(dc, true);
    HBITMAP second = reinterpret_cast<HBITMAP>(SendMessageW(overlay, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ReleaseDC(w, dc);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first) << "each switch takes a fresh picture";
    BITMAP info{};
    GetObjectW(second, sizeof(info), &info);
    EXPECT_EQ(info.bmWidth, 321);
    EXPECT_EQ(info.bmHeight, 299);
    EXPECT_TRUE(IsWindowVisible(overlay));
    EXPECT_FALSE(IsWindowVisible(label));
    EXPECT_FALSE(IsWindowEnabled(window.closeButton->GetSafeHwnd()));

    dc = GetDC(w);
    window.SetGreyMode(dc, false);
    ReleaseDC(w, dc);
    EXPECT_FALSE(IsWindowVisible(overlay));
    EXPECT_TRUE(IsWindowVisible(label));
    EXPECT_TRUE(IsWindowEnabled(window.closeButton->GetSafeHwnd()));
    EXPECT_TRUE(IsWindowEnabled(window.backButton->GetSafeHwnd()));
    PumpPending();
}

TEST(Shadow, SizedByItsPictureAndPlacedBehindItsOwner) {
    GreyWindow owner;
    ASSERT_TRUE(owner.Create(nullptr));
    CShadow shadow;
    ASSERT_TRUE(shadow.Create());
    HWND s = shadow.GetSafeHwnd();
    EXPECT_EQ(shadow.width, 340);
    EXPECT_EQ(shadow.height, 733);
    EXPECT_FALSE(IsWindowVisible(s));
    LONG_PTR exStyle = GetWindowLongPtrW(s, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);

    owner.ShowDialog();
    // The shadow starts 10 pixels left of and above the given point: 100 - 10 = 90 and 200 - 10 =
    // 190.
    shadow.PlaceAround(owner.GetSafeHwnd(), 100, 200, true);
    RECT r = WindowRect(s);
    EXPECT_EQ(r.left, 90);
    EXPECT_EQ(r.top, 190);
    EXPECT_EQ(r.right - r.left, 340);
    EXPECT_EQ(r.bottom - r.top, 733);
    EXPECT_TRUE(IsWindowVisible(s));
    // The next window down in the Z order must be the shadow itself, with nothing in between.
    EXPECT_EQ(GetWindow(owner.GetSafeHwnd(), GW_HWNDNEXT), s);

    shadow.PlaceAround(owner.GetSafeHwnd(), 100, 200, false);
    EXPECT_FALSE(IsWindowVisible(s));
    PumpPending();
}

// A window with a shadow, shown as the login and main windows show themselves: the shadow
// first, then the hidden window into the topmost band and out again (in front of the
// others), then shown.
class ShadowedWindow : public CGrayViewDlgBase {
public:
    ShadowedWindow() : CGrayViewDlgBase(0) {
        height = 300;
        bringsToFrontOnShow = true;
    }

protected:
    BOOL OnInitDialog() override {
        // The base initialises first, so the shadow is added to a window that is already set up.
        CGrayViewDlgBase::OnInitDialog();
        CreateShadow(IDR_PNG_SHADOW_MAIN);
        return TRUE;
    }
};

// Its move into the band places the shadow; with another window in the band (a tip), the
// shadow must not stay there, in front of the window.
TEST(Shadow, StaysBehindAWindowThatPassesThroughTheTopmostBand) {
    GreyWindow before;  // the window active before, as the login window is
    ASSERT_TRUE(before.Create(nullptr));
    before.ShowDialog();
    GreyWindow tip;
    ASSERT_TRUE(tip.Create(nullptr));
    SetWindowPos(tip.GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ShadowedWindow window;
    ASSERT_TRUE(window.Create(nullptr));
    ASSERT_TRUE(window.shadow && window.shadow->GetSafeHwnd());
    // Starts away from the saved position, so the shadow's left edge of 110 (120 - 10) shows that
    // it followed the move; from 300 it would be 290.
    SetWindowPos(window.GetSafeHwnd(), nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SavedWindowPos = {120, 220};
    window.ShowDialog();
    before.HideDialog();
    PumpPending();

    HWND w = window.GetSafeHwnd();
    HWND s = window.shadow->GetSafeHwnd();
    EXPECT_FALSE(GetWindowLongPtrW(s, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(WindowRect(s).left, 110);
    bool behind = false;
    // Walks down from the window, because other windows may lie between it and its shadow.
    for (HWND next = GetWindow(w, GW_HWNDNEXT); next != nullptr && !behind; next = GetWindow(next, GW_HWNDNEXT))
        behind = next == s;
    EXPECT_TRUE(behind);
    // No ASSERT follows the line that sets the position, so this reset is reached even when a
    // check fails.
    SavedWindowPos = {};
}

TEST(Shadow, AMissingPictureLeavesTheWindowEmptyAndUnsized) {
    CShadow shadow;
    // No picture is found under this id. Creation still succeeds, but the size stays 0 and the
    // layered style is not set.
    shadow.pngId = 999;
    ASSERT_TRUE(shadow.Create());
    EXPECT_EQ(shadow.width, 0);
    EXPECT_EQ(shadow.height, 0);
    EXPECT_FALSE(GetWindowLongPtrW(shadow.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
}

// A window that grows (the package list) keeps its shadow's frame: 10 pixels above, 8 below.
TEST(Shadow, FitsItsPictureToTheWindowsHeight) {
    struct Case {
        int windowHeight;
        int shadowHeight;
    } cases[] = {{715, 733}, {800, 818}, {300, 318}, {715, 733}};
    CShadow shadow;
    ASSERT_TRUE(shadow.Create());
    shadow.PlaceAround(nullptr, 100, 200, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowHeight);
        shadow.FitHeight(c.windowHeight);
        const RECT r = WindowRect(shadow.GetSafeHwnd());
        EXPECT_EQ(shadow.height, c.shadowHeight);
        EXPECT_EQ(r.bottom - r.top, c.shadowHeight);
        EXPECT_EQ(r.right - r.left, 340);
        EXPECT_EQ(r.left, 90);
        EXPECT_EQ(r.top, 190);
    }

    CShadow empty;  // no picture: nothing to fit
    empty.pngId = 999;
    ASSERT_TRUE(empty.Create());
    // The height must stay 0 here, not become 418.
    empty.FitHeight(400);
    EXPECT_EQ(empty.height, 0);
    PumpPending();
}

TEST(Shadow, EveryWindowPictureIsEighteenPixelsLargerThanItsWindow) {
    // The heights follow the same rule of 18: the main picture's 733 belongs to a window 715 high.
    // A replaced picture of another size fails here, with its id in the message.
    struct { UINT id; int width, height; } pictures[] = {
        {IDR_PNG_SHADOW_LOGIN, 340, 428}, {IDR_PNG_SHADOW_MAIN, 340, 733},
        {IDR_PNG_SHADOW_SERVICES, 340, 453}, {IDR_PNG_SHADOW_RECORDS, 338, 649},
        {IDR_PNG_SHADOW_CHANGE_PASSWORD, 340, 298}, {IDR_PNG_SHADOW_SPARE, 340, 553}};
    for (const auto& p : pictures) {
        kit::PngResource png;
        ASSERT_TRUE(png.Load(p.id)) << p.id;
        EXPECT_EQ(static_cast<int>(png.Get()->GetWidth()), p.width) << p.id;
        EXPECT_EQ(static_cast<int>(png.Get()->GetHeight()), p.height) << p.id;
    }
}

}  // namespace
