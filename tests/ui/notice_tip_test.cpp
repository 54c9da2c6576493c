/*
 * Checks two small popups by driving real windows: the notice, which reads its content from the
 * store, and the tip, which is handed its text directly. The notice tests put a Notice in the
 * store, call RefreshNotice and read back visibility, size and text, so the store must be filled
 * before each refresh. Both popups turn text into a line count by the same byte rule, and that
 * count sets the window height. Both also use the shared SavedWindowPos: the notice is placed by
 * it, while the tip must leave it alone.
 */
#include <gtest/gtest.h>
#include <ctime>
#include <string>
#include "client/messages.h"
#include "model/notice.h"
#include "tests/ui/catalogue_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dlg_notice.h"
#include "ui/dlg_tip.h"
#include "ui/kv_shared_objects.h"

namespace {

// Whole seconds in local time, the form in which a notice carries its end. The fraction of a
// second is lost, so an end built from time(nullptr) + 2 may be little more than one second away.
std::string LocalTimeText(time_t at) {
    tm local{};
    localtime_s(&local, &at);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

Notice MakeNotice(const std::string& content, int popup, time_t end) {
    Notice notice;
    notice.SetContent(content);
    notice.SetPopup(popup);
    notice.SetEndDateTime(LocalTimeText(end));
    return notice;
}

// Lengths are bytes, not characters: 42 fit on one line, 43 need two, 85 need three. Line breaks
// add to that: the 40-byte text fits one line by length, and its two breaks make it three.
TEST(TextLines, OneLinePer42BytesPlusOnePerLineBreak) {
    struct Case { std::string text; int lines; int height; };
    const Case cases[] = {
        {"", 1, 74},
        {std::string(21, 'a'), 1, 74},
        {std::string(42, 'a'), 1, 74},
        {std::string(43, 'a'), 2, 92},
        {"aaaaaaaaaaaaaaaaaa\r\nbbbbbbbbbbbbbbbbbb\r\n", 3, 110},  // 40 bytes
        {"\r\nabc", 1, 74},  // a break at the very start is not counted
        {std::string(85, 'x'), 3, 110},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDlgNotice::CountLines(c.text), c.lines) << c.text.size();
        EXPECT_EQ(CDlgTips::CountLines(c.text), c.lines);
    }
    const std::string tip = "非vip每日200M體驗套餐";
    // Seven two-byte characters and seven ASCII ones make 21. In UTF-8 the same text would take 28
    // bytes, still one line, so only this check notices a wrong encoding.
    ASSERT_EQ(tip.size(), 21u) << "the text must be in the ANSI code page";
    EXPECT_EQ(CDlgTips::CountLines(tip), 1);
}

// The current time is passed in, so the boundary is exact: an end equal to now already counts as
// over.
TEST(NoticeActive, StrictlyBeforeAReadableLocalEndTime) {
    const time_t now = time(nullptr);
    EXPECT_TRUE(CDlgNotice::IsNoticeActive(MakeNotice("a", 1, now + 60), now));
    EXPECT_FALSE(CDlgNotice::IsNoticeActive(MakeNotice("a", 1, now), now));
    EXPECT_FALSE(CDlgNotice::IsNoticeActive(MakeNotice("a", 1, now - 60), now));
    // The 2099 entries lie in the future, so only their malformed month, hour or layout can make
    // them inactive. An unreadable end hides the notice instead of showing it for ever.
    for (const char* bad : {"", "2099-13-01 00:00:00", "2099/01/01", "2099-01-01 24:00:00", "1899-01-01 00:00:00"}) {
        Notice notice;
        notice.SetPopup(1);
        notice.SetEndDateTime(bad);
        EXPECT_FALSE(CDlgNotice::IsNoticeActive(notice, now)) << bad;
    }
}

class NoticeWindow : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        SavedWindowPos = {120, 520};
        ASSERT_TRUE(notice.Create(nullptr));
        w = notice.GetSafeHwnd();
    }
    // Runs before the fixture's members are destroyed, so pending messages are handled while the
    // notice window still exists.
    void TearDown() override { PumpPending(); }

    CDlgNotice notice{&store, &tasks};
    HWND w = nullptr;
};

TEST_F(NoticeWindow, ShowsAnActiveNoticeAboveTheSavedPositionUntilClosed) {
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(notice.minimizeButton, nullptr);
    EXPECT_EQ(notice.backButton, nullptr);

    // The window puts a space before the content, so 84 bytes become 85 and need a third line. The
    // height is then 74 + 2 * 18 = 110; without the space it would be 92.
    const std::string content(84, 'n');
    ASSERT_TRUE(store.SetNotice(MakeNotice(content, 1, time(nullptr) + 60)));
    notice.RefreshNotice();
    ASSERT_TRUE(IsWindowVisible(w));
    RECT r = RectOf(w);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.bottom, 520) << "the notice sits right above the main window";
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 110);
    HWND text = notice.GetDlgItem(CDlgNotice::kTextId);
    EXPECT_EQ(TextOf(text), L" " + std::wstring(84, L'n'));
    RECT t = RectOf(text);
    EXPECT_EQ(t.left - r.left, 30);
    EXPECT_EQ(t.top - r.top, 32);
    // Three lines of 18 pixels.
    EXPECT_EQ(t.bottom - t.top, 54);

    // Moving it keeps the shared position.
    SetWindowPos(w, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(SavedWindowPos.x, 120);
    EXPECT_EQ(SavedWindowPos.y, 520);

    // Escape acts as the close button: dismissed in the store, and stays hidden.
    SendMessageW(w, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_TRUE(store.GetNotice().IsDismissed());
    // The notice still pops up and has not ended, so the dismissed mark alone keeps it hidden.
    notice.RefreshNotice();
    EXPECT_FALSE(IsWindowVisible(w));

    // A different notice clears the mark and shows again, one line high for a short text.
    ASSERT_TRUE(store.SetNotice(MakeNotice("", 1, time(nullptr) + 60)));
    notice.RefreshNotice();
    EXPECT_TRUE(IsWindowVisible(w));
    r = RectOf(w);
    EXPECT_EQ(r.bottom - r.top, 74);
    // The window was moved to 10, 10 above; refreshing puts it back over the saved position, with
    // its top now at 446.
    EXPECT_EQ(r.bottom, 520);
    EXPECT_EQ(TextOf(text), L" ");
}

TEST_F(NoticeWindow, HidesNoticesThatDoNotPopUpOrHaveExpired) {
    ASSERT_TRUE(store.SetNotice(MakeNotice("shown", 1, time(nullptr) + 60)));
    notice.RefreshNotice();
    ASSERT_TRUE(IsWindowVisible(w));
    // A refresh must also take down a notice already on screen, not merely decline to show a new
    // one.
    ASSERT_TRUE(store.SetNotice(MakeNotice("quiet", 0, time(nullptr) + 60)));
    notice.RefreshNotice();
    EXPECT_FALSE(IsWindowVisible(w));

    ASSERT_TRUE(store.SetNotice(MakeNotice("ends soon", 1, time(nullptr) + 2)));
    notice.RefreshNotice();
    EXPECT_TRUE(IsWindowVisible(w));
    // Outlasts the two seconds even when the end time was written at the very start of a second.
    Sleep(2100);
    notice.RefreshNotice();
    EXPECT_FALSE(IsWindowVisible(w)) << "expired at its end time";
}

TEST_F(NoticeWindow, AsksForTheNoticeOnItsTimer) {
    // Sent directly, so the test need not wait for the real interval; another timer id must not
    // cause a request.
    SendMessageW(w, WM_TIMER, CDlgNotice::kNoticeTimer, 0);
    EXPECT_EQ(tasks.noticeRequests, 1);
    SendMessageW(w, WM_TIMER, 7, 0);
    EXPECT_EQ(tasks.noticeRequests, 1);
}

TEST(TipWindow, ShowsTheTextCentredAndTranslucentForTwoSeconds) {
    SavedWindowPos = {40, 400};
    CDlgTips tip;
    ASSERT_TRUE(tip.Create(nullptr));
    HWND w = tip.GetSafeHwnd();
    EXPECT_FALSE(IsWindowVisible(w));
    ASSERT_NE(tip.closeButton, nullptr);
    EXPECT_FALSE(IsWindowVisible(tip.closeButton->GetSafeHwnd()));
    const LONG_PTR exStyle = GetWindowLongPtrW(w, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    BYTE alpha = 0;
    DWORD flags = 0;
    // The opacity is checked only if the system reports it; 178 of 255 is about 70 percent.
    if (GetLayeredWindowAttributes(w, nullptr, &alpha, &flags)) {
        EXPECT_EQ(alpha, 178);
    }

    const std::string text = "非vip每日200M體驗套餐";
    tip.SetTipText(text);
    EXPECT_EQ(tip.text, L"非vip每日200M體驗套餐");
    // Only prepares the height: the window keeps its 130 pixels until ShowDialog applies the 74
    // for one line.
    tip.FitHeightToText(text);
    EXPECT_EQ(RectOf(w).bottom - RectOf(w).top, 130) << "the new height waits for the next showing";
    // Taken before showing, so the measured time is never shorter than the time on screen.
    const DWORD shownAt = GetTickCount();
    tip.ShowDialog();
    ASSERT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT r = RectOf(w);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 74);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), &info));
    // Halving whole pixels can round either way, hence the tolerance of one.
    EXPECT_NEAR((r.left + r.right) / 2, (info.rcWork.left + info.rcWork.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (info.rcWork.top + info.rcWork.bottom) / 2, 1);
    EXPECT_EQ(SavedWindowPos.x, 40) << "the tip never moves the shared position";

    while (IsWindowVisible(w) && GetTickCount() - shownAt < 5000) PumpPending();
    const DWORD hiddenAfter = GetTickCount() - shownAt;
    EXPECT_FALSE(IsWindowVisible(w));
    // A little under two seconds, leaving room for the coarse steps of the timer and of
    // GetTickCount.
    EXPECT_GE(hiddenAfter, 1900u);

    // Escape hides it at once.
    tip.ShowDialog();
    ASSERT_TRUE(IsWindowVisible(w));
    SendMessageW(w, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    PumpPending();
}

}  // namespace
