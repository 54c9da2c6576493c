#pragma once
#include <string>
#include <vector>

#include "model/error_info.h"
#include "model/server_group.h"
#include "model/user.h"

// Reads the service's answer to a sign-in, re-login or registration: the account and the
// server groups, each with one of its servers picked at random.
class LoginJsonParser {
public:
    virtual ~LoginJsonParser() = default;

    // True: `user` and `groups` are filled (the account name and password are persisted
    // by their setters). False: `error` holds the text to show (the service's own for a
    // refusal, else "解析失敗，請聯系客服"), and the rest is to be ignored; nothing is
    // persisted, so an accepted answer without an account name and password that
    // decipher leaves the remembered account as it was.
    static bool Parse(const std::string& answer, User* user, std::vector<ServerGroupA>& groups, ErrorInfo* error);
};

extern const char* const kUnreadableAnswerText;  // "解析失敗，請聯系客服"
