/*
 * Checks the image button and the digit edit as real child windows of a small host dialog. Button
 * tests send mouse messages straight to the control and then look at the host's queue, the shown
 * picture or the cursor. Edit tests post characters and pump them, because the edit's filtering is
 * to be seen with the message loop's own steps in play. The host is created and shown before each
 * test, and the controls made in a test are destroyed before it.
 */
#include <gtest/gtest.h>
#include <string>
#include "tests/ui/ui_test_support.h"
#include "ui/edit_kv.h"
#include "ui/kv_dialog_ex.h"
#include "ui/kv_shared_objects.h"
#include "ui/static_kv.h"

namespace {

class Host : public CKvDialogEx {
public:
    Host() : CKvDialogEx(0) { height = 200; }
};

HBITMAP ShownImage(HWND control) {
    return reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Create(nullptr));
        host.ShowDialog();
    }
    // The host is a member and still exists here, so leftover messages are handled while their
    // window is alive.
    void TearDown() override { PumpPending(); }

    HWND MakeImageButton(CStaticKv& button, bool notify) {
        // An empty rectangle is enough, since the button takes its size from the picture it is
        // given.
        RECT at{40, 40, 40, 40};
        // Without SS_NOTIFY a static control answers hit tests as transparent, and real mouse
        // input would go to the window beneath it.
        DWORD style = WS_CHILD | WS_VISIBLE | SS_BITMAP | (notify ? SS_NOTIFY : 0);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns a handle.
        EXPECT_TRUE(button.Create(L"STATIC", L"", style, at, host.GetSafeHwnd(), 3001));
        return button.GetSafeHwnd();
    }

    Host host;
};

TEST_F(ControlsTest, ImageButtonPostsOnlyMessagesAboveWmUser) {
    // WM_USER itself is the last value that must not be posted; WM_USER + 1 is the first that
    // must.
    struct { UINT message; bool posted; } cases[] = {
        {0, false}, {WM_USER, false}, {WM_USER + 1, true}, {WM_USER + 3100, true}};
    for (const auto& c : cases) {
        CStaticKv button;
        HWND b = MakeImageButton(button, true);
        button.SetClickMessage(c.message);
        // Sent, so the handler has finished before the queue is examined below.
        SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        MSG posted;
        // The range ends below the registered messages at 0xC000. Removing the message leaves the
        // queue clear for the next case.
        bool any = PeekMessageW(&posted, host.GetSafeHwnd(), WM_USER, 0xBFFF, PM_REMOVE);
        EXPECT_EQ(any, c.posted) << c.message;
        if (any) {
            EXPECT_EQ(posted.message, c.message);
            EXPECT_EQ(posted.wParam, 0u);
            EXPECT_EQ(posted.lParam, 0);
        }
    }
}

TEST_F(ControlsTest, HoverSwapsPicturesOnlyWhenEnabled) {
    CStaticKv button;
    HWND b = MakeImageButton(button, true);
    button.SetImage(BitmapClose);

    // Hover off: the owner's picture stays.
    button.SetNormalImage(BitmapClose);
    button.SetHoverImage(BitmapCloseHover);
    SendMessageW(b, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(ShownImage(b), BitmapClose.Get());

    button.SetHoverEnabled(true);
    SendMessageW(b, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(ShownImage(b), BitmapCloseHover.Get());
    // Sent by hand: Windows produces this message only for a window that asked to track the mouse.
    SendMessageW(b, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(ShownImage(b), BitmapClose.Get());

    // No hover picture: a move changes nothing, leaving restores the normal picture.
    button.SetHoverImage(nullptr);
    // A third picture, so that both an unwanted swap on the move and the restoring on leave can be
    // told apart.
    button.SetImage(BitmapMinimize);
    SendMessageW(b, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(ShownImage(b), BitmapMinimize.Get());
    SendMessageW(b, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(ShownImage(b), BitmapClose.Get());
}

TEST_F(ControlsTest, ImageButtonShowsTheHandCursorAndTakesTheSizeOfItsPicture) {
    CStaticKv button;
    HWND b = MakeImageButton(button, true);
    button.SetImage(BitmapBack);
    RECT r;
    GetClientRect(b, &r);
    EXPECT_EQ(r.right, 26);
    EXPECT_EQ(r.bottom, 16);

    // Starts from the arrow, so the hand seen below must come from the button's handler.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(SendMessageW(b, WM_SETCURSOR, reinterpret_cast<WPARAM>(b), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), CStaticKv::HandCursor);
    ASSERT_NE(CStaticKv::HandCursor, nullptr);

    // With the hand switched off the message still counts as handled, but the cursor stays as it
    // was.
    button.handCursor = false;
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetCursor(arrow);
    EXPECT_EQ(SendMessageW(b, WM_SETCURSOR, reinterpret_cast<WPARAM>(b), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), arrow);
}

// Typing goes through the message loop as from the keyboard: posted, pre-translated,
// translated and dispatched.
class DigitEditTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        RECT at{20, 60, 200, 84};
        ASSERT_TRUE(edit.Create(L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL,
                                at, host.GetSafeHwnd(), 3002));
        SetFocus(edit.GetSafeHwnd());
    }
    void Type(const wchar_t* keys) {
        // The lParam of 1 is the repeat count of a single key press.
        for (const wchar_t* k = keys; *k; ++k) PostMessageW(edit.GetSafeHwnd(), WM_CHAR, *k, 1);
        PumpPending();
    }
    std::wstring Text() {
        wchar_t text[64] = {};
        GetWindowTextW(edit.GetSafeHwnd(), text, 64);
        return text;
    }
    void Select(int from, int to) { SendMessageW(edit.GetSafeHwnd(), EM_SETSEL, from, to); }
    // Equal ends make an empty selection, which puts the caret behind the last character.
    void End() { Select(Text().size(), Text().size()); }

    CEditKv edit;
};

TEST_F(DigitEditTest, TypingStopsAtTheMaximumButReplacesASelection) {
    edit.maxLength = 6;
    Type(L"123456");
    EXPECT_EQ(Text(), L"123456");
    Type(L"7");
    EXPECT_EQ(Text(), L"123456");
    // Selects "34". The text is full at 6 characters, but the 7 replaces two of them, so 6 - 2 + 1
    // = 5 remain.
    Select(2, 4);
    EXPECT_TRUE(edit.HasSelection());
    Type(L"7");
    EXPECT_EQ(Text(), L"12756");
    // The caret stands behind the typed 7; without this move the backspace would delete that 7
    // instead of the final 6.
    End();
    Type(L"\b");
    EXPECT_EQ(Text(), L"1275");
}

TEST_F(DigitEditTest, LettersAndDigitsBeyondANonPositiveMaximumTypeNothing) {
    Type(L"a");
    EXPECT_EQ(Text(), L"");
    edit.maxLength = 0;
    Type(L"5");
    EXPECT_EQ(Text(), L"");
}

TEST_F(DigitEditTest, ATypedDigitClearsThePlaceholderFlag) {
    SetWindowTextW(edit.GetSafeHwnd(), L"");
    edit.placeholderShown = true;
    // The refused letter must leave the flag alone; only a digit that is accepted clears it.
    Type(L"x");
    EXPECT_TRUE(edit.placeholderShown);
    Type(L"4");
    EXPECT_FALSE(edit.placeholderShown);
}

// The plain edit is the control: without its successful paste, an empty digit edit could just mean
// that the simulated key press did nothing.
TEST_F(DigitEditTest, ControlVPastesNothingWhereAPlainEditPastes) {
    ASSERT_TRUE(OpenClipboard(host.GetSafeHwnd()));
    EmptyClipboard();
    // Five digits and the terminating null. The clipboard takes movable memory and owns it once
    // SetClipboardData succeeds, so it is not freed here.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6 * sizeof(wchar_t));
    lstrcpyW(static_cast<wchar_t*>(GlobalLock(text)), L"98765");
    GlobalUnlock(text);
    SetClipboardData(CF_UNICODETEXT, text);
    CloseClipboard();

    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit marks a key as down. A posted WM_KEYDOWN does not change the key state, so Ctrl
    // has to be set separately for V to count as Ctrl+V.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    auto pressControlV = [](HWND target) {
        PostMessageW(target, WM_KEYDOWN, 'V', 1);
        PumpPending();
    };

    RECT at{20, 100, 200, 124};
    kit::Control plain;
    ASSERT_TRUE(plain.Create(L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, at, host.GetSafeHwnd(), 3003));
    SetFocus(plain.GetSafeHwnd());
    pressControlV(plain.GetSafeHwnd());
    wchar_t pasted[16] = {};
    GetWindowTextW(plain.GetSafeHwnd(), pasted, 16);

    SetFocus(edit.GetSafeHwnd());
    pressControlV(edit.GetSafeHwnd());
    // Releases Ctrl again, because the thread's key state outlives this test.
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);

    EXPECT_EQ(std::wstring(pasted), L"98765") << "the plain edit shows the paste works here";
    EXPECT_EQ(Text(), L"");
}

}  // namespace
