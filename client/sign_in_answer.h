#pragma once

class XTask;
class vpnTaskHandler;
struct RequestOutcome;

// The answer to a sign-in, re-login or registration, after the trailer cut: parsed, the
// user and server groups stored, WM_USER_UPDATED and WM_SERVER_GROUPS_UPDATED posted, and
// success told; or the parser's text told as the failure.
RequestOutcome ReadSignInAnswer(vpnTaskHandler& handler, XTask& task);
