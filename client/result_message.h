#pragma once
#include <windows.h>

#include "model/error_info.h"

class MessageSender;

// A request's result reaches the window that asked in its own message: wParam 1 for
// success, 0 for failure. The results whose windows show a text (CarriesResultText) carry
// it in lParam, when there is one: a heap copy of the result's ErrorInfo (text, kind,
// success) that the message owns. The receiver takes it once with TakeResultInfo; a
// message that cannot be posted frees it at once. Other messages carry lParam 0.
void PostResult(MessageSender& sender, UINT message, const ErrorInfo& result);

// The result messages whose receivers show the text: WM_LOGIN_RESULT,
// WM_CHANGE_PASSWORD_RESULT and WM_FORGET_PASSWORD_RESULT.
bool CarriesResultText(UINT message);

// The ErrorInfo a result message carries, now owned by the caller; an empty record for
// lParam 0 (a result without text).
ErrorInfo TakeResultInfo(LPARAM lParam);
