#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "client/messages.h"
#include "tests/ui/ui_test_support.h"
#include "ui/kv_dialog_ex.h"
#include "ui/kv_shared_objects.h"

namespace {

// A page of the program as the real windows derive it: logs what its hook and its
// message map see from WM_USER up.
class PageDialog : public CKvDialogEx {
public:
    explicit PageDialog(int h = 300, bool back = true) : CKvDialogEx(0) {
        // Both values must be set before Create, which sizes the window and makes the title
        // buttons from them.
        height = h;
        hasBackButton = back;
    }
    // Entries marked 'h' come from the hook and 'm' from the message map, so one log shows both
    // the order and the number of calls.
    void OnUserMessage(MSG* msg) override { log.emplace_back('h', msg->message); }
    // The answer decides whether a press on the free area may drag the window; tests change it
    // through the drags field.
    bool OnLButtonDownAt(UINT, int, int) override { return drags; }

    std::vector<std::pair<char, UINT>> log;
    bool drags = true;

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        // Logged before the base class handles the message, so that anything it triggers in turn
        // comes later in the log.
        if (message >= WM_USER) log.emplace_back('m', message);
        return CKvDialogEx::OnMessage(message, wParam, lParam, result);
    }
};

// A page that keeps its own place (as the notice and tip windows do).
class FloatingDialog : public PageDialog {
public:
    FloatingDialog() : PageDialog(120, false) {}
    bool TracksPosition() override { return false; }
    // Stands directly above the shared position: with y = 120 and a height of 120 its top is 0.
    int GetSavedTop() override { return SavedWindowPos.y - height; }
};

RECT WindowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

RECT ChildRect(HWND parent, HWND child) {
    RECT r = WindowRect(child);
    // Converts from screen to client coordinates; the count of 2 treats the rectangle as its two
    // corner points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class KvDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedWindowPos = {};
        MainWindowHandle = nullptr;
    }
    void TearDown() override {
        // Cleared before pumping, so that a close request still in the queue finds no main window
        // to quit.
        MainWindowHandle = nullptr;
        PumpPending();
    }
};

TEST_F(KvDialogTest, CreatedHiddenAtThreeHundredWithTitleButtonsInPlace) {
    PageDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    HWND w = dialog.GetSafeHwnd();
    EXPECT_FALSE(IsWindowVisible(w));
    RECT r = WindowRect(w);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 300);
    EXPECT_EQ(r.right - r.left, 322);
    EXPECT_EQ(r.bottom - r.top, 300);
    EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);

    // Positions are in client coordinates of the 322-pixel-wide window. Close and back share the
    // id 1022, so the buttons are reached through the dialog's members; a lookup by id could not
    // tell them apart.
    struct { CStaticKv* button; int id; RECT at; } expected[] = {
        {dialog.minimizeButton.get(), 1009, {268, 8, 286, 26}},
        {dialog.closeButton.get(), 1022, {294, 8, 312, 26}},
        {dialog.backButton.get(), 1022, {10, 10, 36, 26}},
    };
    for (const auto& e : expected) {
        ASSERT_NE(e.button, nullptr);
        HWND b = e.button->GetSafeHwnd();
        EXPECT_EQ(GetDlgCtrlID(b), e.id);
        RECT at = ChildRect(w, b);
        EXPECT_EQ(at.left, e.at.left);
        EXPECT_EQ(at.top, e.at.top);
        EXPECT_EQ(at.right, e.at.right);
        EXPECT_EQ(at.bottom, e.at.bottom);
        // Title buttons need this style to receive mouse presses themselves.
        EXPECT_TRUE(GetWindowLongW(b, GWL_STYLE) & SS_NOTIFY);
    }
    EXPECT_EQ(dialog.closeButton->hoverImage, BitmapCloseHover.Get());
    EXPECT_FALSE(dialog.backButton->hoverEnabled);
}

TEST_F(KvDialogTest, WithoutBackButtonEnablingTouchesOnlyTheButtonsThatExist) {
    PageDialog dialog(300, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    // A dialog without a back button leaves the pointer null, and the enabling below must cope
    // with that.
    EXPECT_EQ(dialog.backButton, nullptr);
    dialog.EnableTitleButtons(false);
    EXPECT_FALSE(IsWindowEnabled(dialog.closeButton->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowEnabled(dialog.minimizeButton->GetSafeHwnd()));
    dialog.EnableTitleButtons(true);
    EXPECT_TRUE(IsWindowEnabled(dialog.closeButton->GetSafeHwnd()));
}

TEST_F(KvDialogTest, RegionIsRoundedRectangleOfTheClientArea) {
    PageDialog dialog(200);
    ASSERT_TRUE(dialog.Create(nullptr));
    // GetWindowRgn copies into a region that already exists, which stays ours to delete. It
    // returns ERROR when the window has no region.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(dialog.GetSafeHwnd(), region), ERROR);
    // The extreme corner pixels of the 322 by 200 window are cut off, while (5, 5) and the middles
    // of the top and left edges belong to it.
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 321, 199));
    EXPECT_TRUE(PtInRegion(region, 5, 5));
    EXPECT_TRUE(PtInRegion(region, 161, 0));
    EXPECT_TRUE(PtInRegion(region, 0, 100));
    DeleteObject(region);
}

TEST_F(KvDialogTest, HookSeesEveryUserMessageOnceBeforeTheMessageMapHoweverItArrives) {
    PageDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    HWND w = dialog.GetSafeHwnd();
    PostMessageW(w, WM_USER + 77, 1, 2);
    // Just below the range: the expected log has no entry for it, so the hook must not be called.
    PostMessageW(w, WM_USER - 1, 0, 0);
    SendMessageW(w, WM_USER + 78, 0, 0);  // sent straight to the window procedure
    PumpPending();
    // The sent message comes first although it was posted last in the code's order, since
    // SendMessage runs the window procedure at once and the posted one waits for the pump.
    std::vector<std::pair<char, UINT>> expected = {
        {'h', WM_USER + 78}, {'m', WM_USER + 78}, {'h', WM_USER + 77}, {'m', WM_USER + 77}};
    EXPECT_EQ(dialog.log, expected);

    // Dispatched by a loop without our pre-translation step, as the system's move and
    // size loops dispatch what arrives while the user drags a window.
    dialog.log.clear();
    // Only DispatchMessage handles this one, so the hook must also be reached from the window
    // procedure, and still just once.
    PostMessageW(w, WM_USER + 79, 0, 0);
    MSG msg;
    while (PeekMessageW(&msg, w, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    expected = {{'h', WM_USER + 79}, {'m', WM_USER + 79}};
    EXPECT_EQ(dialog.log, expected);
}

TEST_F(KvDialogTest, CloseButtonAndEscapeQuitTheMainWindowEnterDoesNothing) {
    PageDialog main;
    PageDialog dialog;
    ASSERT_TRUE(main.Create(nullptr));
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.ShowDialog();

    // Nothing to quit while the main window is unknown.
    SendMessageW(dialog.closeButton->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(PumpPending().empty());

    // From here on a close has a target; the identical press above had none.
    MainWindowHandle = main.GetSafeHwnd();
    SendMessageW(dialog.closeButton->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    MSG drag;
    // Looked for before pumping, which would dispatch the message and remove it from the queue.
    EXPECT_FALSE(TakePosted(dialog.GetSafeHwnd(), WM_NCLBUTTONDOWN, &drag)) << "a title button does not drag";
    std::vector<MSG> quits = PumpPending();
    ASSERT_EQ(quits.size(), 1u);
    // The quit message carries the main window's handle, so it was posted to that window;
    // PostQuitMessage would leave the handle null.
    EXPECT_EQ(quits[0].hwnd, main.GetSafeHwnd());
    EXPECT_EQ(dialog.log.front(), std::make_pair('h', WM_TITLE_CLOSE));

    // Posted rather than sent, because keys are dealt with on their way through the message loop.
    PostMessageW(dialog.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(PumpPending().empty());
    EXPECT_TRUE(IsWindowVisible(dialog.GetSafeHwnd()));

    PostMessageW(dialog.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    quits = PumpPending();
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0].hwnd, main.GetSafeHwnd());
}

// The login window runs modally; Escape in it ends its loop and so the program.
class ModalMain : public PageDialog {
public:
    // Runs before the modal loop starts, so both keys wait in the queue. Enter comes first: if it
    // closed the dialog, DoModal would not return the expected -1.
    void InitControls() override {
        MainWindowHandle = GetSafeHwnd();
        ShowDialog();
        PostMessageW(GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
        SetTimer(GetSafeHwnd(), 1, 5000, nullptr);  // should the loop not end
    }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == WM_TIMER) {
            timedOut = true;
            // A different result from the expected one, so that a loop ended by the timer fails
            // the test instead of hanging it.
            EndDialog(IDABORT);
        }
        return PageDialog::OnMessage(message, wParam, lParam, result);
    }
    bool timedOut = false;
};

TEST_F(KvDialogTest, EscapeEndsTheModalLoopOfTheMainWindow) {
    ModalMain main;
    // The value of a loop ended by a quit message, as opposed to one ended through EndDialog with
    // a button id.
    EXPECT_EQ(main.DoModal(), -1);
    EXPECT_FALSE(main.timedOut);
    EXPECT_EQ(main.GetSafeHwnd(), nullptr);
}

TEST_F(KvDialogTest, MinimizeButtonMinimizes) {
    PageDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.ShowDialog();
    SendMessageW(dialog.minimizeButton->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // The window is minimized only when the button's posted message is handled.
    PumpPending();
    EXPECT_TRUE(IsIconic(dialog.GetSafeHwnd()));
    dialog.ShowDialog();  // restores it
    EXPECT_FALSE(IsIconic(dialog.GetSafeHwnd()));
    EXPECT_TRUE(IsWindowVisible(dialog.GetSafeHwnd()));
}

TEST_F(KvDialogTest, PagesOpenWhereTheLastTrackingWindowStood) {
    PageDialog owner(400, false);
    PageDialog page(250);
    FloatingDialog floating;
    ASSERT_TRUE(owner.Create(nullptr));
    ASSERT_TRUE(page.Create(nullptr));
    ASSERT_TRUE(floating.Create(nullptr));
    // The target is the window that the back button returns to.
    page.SetTarget(owner.GetSafeHwnd());
    // Creation puts each window at (300, 300), and that move is recorded like any other.
    EXPECT_EQ(SavedWindowPos.x, 300);
    EXPECT_EQ(SavedWindowPos.y, 300);

    // Discards the position recorded during creation, so the owner must open at 0, 0.
    SavedWindowPos = {};
    owner.ShowDialog();
    EXPECT_EQ(WindowRect(owner.GetSafeHwnd()).left, 0);
    // MoveWindow delivers the move before it returns, so the shared position can be checked
    // without pumping.
    MoveWindow(owner.GetSafeHwnd(), 150, 120, 322, 400, TRUE);
    EXPECT_EQ(SavedWindowPos.x, 150);
    EXPECT_EQ(SavedWindowPos.y, 120);

    // A window that does not track its place leaves the shared one alone.
    floating.ShowDialog();
    RECT f = WindowRect(floating.GetSafeHwnd());
    EXPECT_EQ(f.left, 150);
    // The shared top of 120 less the window's own height of 120.
    EXPECT_EQ(f.top, 0);
    MoveWindow(floating.GetSafeHwnd(), 500, 500, 322, 120, TRUE);
    EXPECT_EQ(SavedWindowPos.x, 150);
    EXPECT_EQ(SavedWindowPos.y, 120);

    owner.HideDialog();
    page.ShowDialog();
    RECT p = WindowRect(page.GetSafeHwnd());
    EXPECT_EQ(p.left, 150);
    EXPECT_EQ(p.top, 120);
    // A page takes over the position only and keeps its own height.
    EXPECT_EQ(p.bottom - p.top, 250);

    // Back: the page hides and its owner shows itself at the page's place.
    MoveWindow(page.GetSafeHwnd(), 200, 90, 322, 250, TRUE);
    SendMessageW(page.backButton->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PumpPending();
    EXPECT_FALSE(IsWindowVisible(page.GetSafeHwnd()));
    EXPECT_TRUE(IsWindowVisible(owner.GetSafeHwnd()));
    RECT o = WindowRect(owner.GetSafeHwnd());
    EXPECT_EQ(o.left, 200);
    EXPECT_EQ(o.top, 90);
}

// On the fixture's screen, with no taskbar, the work area is the whole screen.
TEST_F(KvDialogTest, EveryShowingLiesInTheWorkAreaMovedAsLittleAsNeeded) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    PageDialog tall(715);  // as tall as the main window
    ASSERT_TRUE(tall.Create(nullptr));
    const LONG right = work.right - 322, bottom = work.bottom - 715;
    struct Case {
        const char* what;
        POINT saved;
        POINT shown;
    } cases[] = {
        {"room enough", {work.left + 100, work.top + 10}, {work.left + 100, work.top + 10}},
        {"just room", {right, bottom}, {right, bottom}},
        {"past the right and bottom edges", {right + 100, bottom + 1}, {right, bottom}},
        {"past the bottom only", {150, work.bottom - 300}, {150, bottom}},
        {"on a monitor that is gone, down left", {-5000, 9000}, {work.left, bottom}},
        {"on a monitor that is gone, up right", {9000, -5000}, {right, work.top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedWindowPos = {static_cast<int>(c.saved.x), static_cast<int>(c.saved.y)};
        tall.ShowDialog();
        const RECT r = WindowRect(tall.GetSafeHwnd());
        EXPECT_EQ(r.left, c.shown.x);
        EXPECT_EQ(r.top, c.shown.y);
        EXPECT_EQ(r.bottom - r.top, 715);
        // The next window opens where this one stands.
        EXPECT_EQ(SavedWindowPos.x, c.shown.x);
        EXPECT_EQ(SavedWindowPos.y, c.shown.y);
        tall.HideDialog();
    }

    // Grown while shown: moved up as far as it grew past the bottom.
    SavedWindowPos = {100, static_cast<int>(bottom)};
    tall.ShowDialog();
    tall.height = 765;
    tall.Relayout();
    EXPECT_EQ(WindowRect(tall.GetSafeHwnd()).top, work.bottom - 765);

    // Taller than the screen: its top, with the title buttons, stays on it.
    tall.height = work.bottom - work.top + 200;
    SavedWindowPos = {100, 300};
    tall.ShowDialog();
    EXPECT_EQ(WindowRect(tall.GetSafeHwnd()).top, work.top);
    tall.HideDialog();

    // A window placed above the saved place (as the notice is) comes down onto the screen,
    // and leaves the saved place alone.
    FloatingDialog floating;
    ASSERT_TRUE(floating.Create(nullptr));
    SavedWindowPos = {200, 50};
    floating.ShowDialog();
    EXPECT_EQ(WindowRect(floating.GetSafeHwnd()).top, work.top);
    EXPECT_EQ(WindowRect(floating.GetSafeHwnd()).left, 200);
    EXPECT_EQ(SavedWindowPos.y, 50);
}

TEST_F(KvDialogTest, PressOnFreeAreaDragsAsCaptionPressUnlessRefused) {
    PageDialog dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    SendMessageW(dialog.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 50));
    MSG drag;
    // Must be taken from the queue: dispatching it would start the system's move loop, which waits
    // for the mouse.
    ASSERT_TRUE(TakePosted(dialog.GetSafeHwnd(), WM_NCLBUTTONDOWN, &drag));
    EXPECT_EQ(drag.wParam, static_cast<WPARAM>(HTCAPTION));
    // The point is passed on exactly as it came with the press.
    EXPECT_EQ(drag.lParam, MAKELPARAM(40, 50));

    dialog.drags = false;
    SendMessageW(dialog.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 50));
    EXPECT_FALSE(TakePosted(dialog.GetSafeHwnd(), WM_NCLBUTTONDOWN, &drag));

    // An image button made for the dialog lets presses through to it.
    auto icon = dialog.CreateImageButton(2001);
    ASSERT_NE(icon, nullptr);
    // Without SS_NOTIFY the static control reports itself transparent, so a press on the icon
    // reaches the dialog and can drag it.
    EXPECT_FALSE(GetWindowLongW(icon->GetSafeHwnd(), GWL_STYLE) & SS_NOTIFY);
    EXPECT_EQ(SendMessageW(icon->GetSafeHwnd(), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST_F(KvDialogTest, SharedObjectsAreMadeOnceWithTheCharacterHeightsOfTheTable) {
    PageDialog first;
    // Handles are kept from the first dialog; the second one must find the same objects and not
    // make new ones.
    HFONT font = FontYaHei180;
    HBRUSH border = BrushBorder;
    PageDialog second;
    EXPECT_TRUE(KvSharedObjectsCreated());
    EXPECT_EQ(FontYaHei180.Get(), font);
    EXPECT_EQ(BrushBorder.Get(), border);

    struct { kit::Font* font; int height; const wchar_t* face; } fonts[] = {
        {&FontYaHei180, 24, L"\u5FAE\u8F6F\u96C5\u9ED1"}, {&FontYaHei110, 15, L"\u5FAE\u8F6F\u96C5\u9ED1"},
        {&FontYaHei80, 11, L"\u5FAE\u8F6F\u96C5\u9ED1"}, {&FontSimSun90, 12, L"\u5B8B\u4F53"},
    };
    // The pixel heights in the table hold at 96 DPI only. A size in tenths of a point becomes size
    // * 96 / 720: 180 gives 24, and 110 gives 14.67, rounded to 15.
    ASSERT_EQ(CKvDialogEx::GetDesktopDpi(), 96);
    for (const auto& f : fonts) {
        LOGFONTW info{};
        ASSERT_TRUE(GetObjectW(f.font->Get(), sizeof(info), &info));
        // A negative height asks for the character height, without the internal leading that a
        // positive cell height includes.
        EXPECT_EQ(info.lfHeight, -f.height);
        EXPECT_EQ(info.lfWeight, FW_DONTCARE);
        EXPECT_EQ(std::wstring(info.lfFaceName), f.face);
    }
    LOGBRUSH brush{};
    GetObjectW(BrushBorder.Get(), sizeof(brush), &brush);
    EXPECT_EQ(brush.lbColor, RGB(0xD2, 0xD2, 0xD2));
    BITMAP picture{};
    GetObjectW(BitmapBack.Get(), sizeof(picture), &picture);
    EXPECT_EQ(picture.bmWidth, 26);
    EXPECT_EQ(picture.bmHeight, 16);
}

TEST(KvFontScaling, SizesShrinkByTheDisplayScale) {
    // The expected values are size * 96 / DPI with the fraction dropped: 130 at 144 DPI is 86.67
    // and becomes 86. A DPI of 0 leaves the size unchanged.
    const int table[] = {180, 160, 140, 130, 120, 110, 105, 100, 90, 80};
    const int at120[] = {144, 128, 112, 104, 96, 88, 84, 80, 72, 64};
    const int at144[] = {120, 106, 93, 86, 80, 73, 70, 66, 60, 53};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(KvScaledFontSize(table[i], 120), at120[i]) << table[i];
        EXPECT_EQ(KvScaledFontSize(table[i], 144), at144[i]) << table[i];
        EXPECT_EQ(KvScaledFontSize(table[i], 96), table[i]);
        EXPECT_EQ(KvScaledFontSize(table[i], 0), table[i]);
    }
    // 88 tenths at 120 DPI keep the 15-pixel height of 110 at 96.
    EXPECT_EQ(MulDiv(88, 120, 720), 15);
}

TEST_F(KvDialogTest, OutlineIsPaintedInTheBorderGrey) {
    PageDialog dialog(200, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    // Set after Create, because creation records its own 300, 300 in the shared position.
    SavedWindowPos = {40, 40};
    dialog.ShowDialog();
    UpdateWindow(dialog.GetSafeHwnd());
    PumpPending();
    // Reads the screen and not the window's own DC, so the test sees what is really displayed. The
    // first point is the middle of the top edge, the second lies 100 pixels below it.
    HDC screen = GetDC(nullptr);
    COLORREF top = GetPixel(screen, 40 + 161, 40);
    COLORREF inside = GetPixel(screen, 40 + 161, 40 + 100);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(top, RGB(0xD2, 0xD2, 0xD2));
    EXPECT_EQ(inside, RGB(0xFF, 0xFF, 0xFF));
}

}  // namespace
