/*
 * Carries a result from a worker to the window: PostResult packs a heap copy of the ErrorInfo into
 * lParam, and TakeResultInfo unpacks and frees it on the receiving side.
 */
#include "client/result_message.h"

#include <memory>

#include "client/messages.h"
#include "foundation/message_sender.h"

void PostResult(MessageSender& sender, UINT message, const ErrorInfo& result) {
    const HWND target = sender.GetTarget();
    if (target == nullptr) return;
    const WPARAM ok = result.IsSuccess() ? 1 : 0;
    if (!CarriesResultText(message) || result.GetMessage().empty()) {
        PostMessageW(target, message, ok, 0);
        return;
    }
    auto carried = std::make_unique<ErrorInfo>(result);
    // The message owns the copy only once PostMessageW succeeds; released any earlier, it would
    // leak when the post fails.
    if (PostMessageW(target, message, ok, reinterpret_cast<LPARAM>(carried.get()))) carried.release();
}

bool CarriesResultText(UINT message) {
    return message == WM_LOGIN_RESULT || message == WM_CHANGE_PASSWORD_RESULT || message == WM_FORGET_PASSWORD_RESULT;
}

ErrorInfo TakeResultInfo(LPARAM lParam) {
    if (lParam == 0) return ErrorInfo();
    const std::unique_ptr<ErrorInfo> carried(reinterpret_cast<ErrorInfo*>(lParam));
    return *carried;
}
