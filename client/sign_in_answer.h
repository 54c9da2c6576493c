#pragma once
#include <windows.h>

#include <string>

class IDataStore;
class MessageSender;

// The answer to a sign-in, re-login or registration, after the trailer cut: parsed, the
// user and server groups stored, then WM_USER_UPDATED, WM_SERVER_GROUPS_UPDATED and
// `resultMessage` (1, 0); or the parser's error stored and `resultMessage` (0, 0).
void StoreSignInAnswer(MessageSender& sender, IDataStore* store, const std::string& answer, UINT resultMessage);
