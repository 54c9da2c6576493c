// A result's text travels in its own message, owned by it, taken once by the receiver.
#include <gtest/gtest.h>

#include <string>

#include "client/messages.h"
#include "client/result_message.h"
#include "foundation/message_sender.h"

namespace {

// Nothing dispatches messages here, so what PostResult posts stays in the queue until a test
// removes it and can be examined as it was sent.
class ResultMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        sender.SetTarget(window);
    }
    void TearDown() override {
        // A queued message may still own a text, and taking it releases that ownership. This has
        // to come before DestroyWindow, while the handle can still be used to find the messages.
        MSG msg;
        while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) TakeResultInfo(msg.lParam);
        DestroyWindow(window);
    }
    // The one message queued for the window.
    MSG Queued() {
        MSG msg{};
        EXPECT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
        MSG more{};
        // Only looks, without removing: an unexpected second message stays queued, and TearDown
        // takes its text.
        EXPECT_FALSE(PeekMessageW(&more, window, 0, 0, PM_NOREMOVE));
        return msg;
    }

    HWND window = nullptr;
    MessageSender sender;
};

ErrorInfo Result(bool ok, int32_t kind, const std::string& text) {
    ErrorInfo result;
    result.SetSuccess(ok);
    result.SetKind(kind);
    result.SetMessage(text);
    return result;
}

TEST_F(ResultMessageTest, ResultsShownByTheirWindowsCarryTheirTextOnce) {
    // `carried` needs both a message whose window shows text and a text that is not empty. The
    // successful sign-in fails the second condition; the re-login and the account check fail the
    // first, although both have a text.
    struct Case {
        UINT message;
        ErrorInfo result;
        bool carried;
    } cases[] = {
        {WM_LOGIN_RESULT, Result(false, ErrorKindLogin, "賬號或密碼錯誤"), true},
        {WM_FORGET_PASSWORD_RESULT, Result(false, ErrorKindForgetPassword, "找回密碼失敗"), true},
        {WM_CHANGE_PASSWORD_RESULT, Result(true, ErrorKindChangePassword, "修改成功"), true},
        {WM_LOGIN_RESULT, Result(true, ErrorKindLogin, ""), false},             // nothing to show
        {WM_REFRESH_USER_RESULT, Result(false, ErrorKindLogin, "解析失敗"), false},  // its window shows none
        {WM_CHECK_FAILED, Result(false, ErrorKindCheckUser, "網絡超時"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PostResult(sender, c.message, c.result);
        const MSG msg = Queued();
        EXPECT_EQ(msg.message, c.message);
        EXPECT_EQ(msg.wParam, c.result.IsSuccess() ? 1u : 0u);
        EXPECT_EQ(msg.lParam != 0, c.carried);
        // Called for uncarried results as well: an lParam of 0 must give an empty message.
        const ErrorInfo taken = TakeResultInfo(msg.lParam);
        EXPECT_EQ(taken.GetMessage(), c.carried ? c.result.GetMessage() : "");
        if (c.carried) {
            EXPECT_EQ(taken.GetKind(), c.result.GetKind());
            EXPECT_EQ(taken.IsSuccess(), c.result.IsSuccess());
        }
    }
}

TEST_F(ResultMessageTest, NothingIsPostedWithoutAWindow) {
    // This sender never gets a target, unlike the fixture's own, so posting through it must leave
    // the fixture's window without a message.
    MessageSender unbound;
    PostResult(unbound, WM_LOGIN_RESULT, Result(false, ErrorKindLogin, "網絡錯誤"));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE));
}

}  // namespace
