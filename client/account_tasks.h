#pragma once
#include <string>

#include "client/web_task.h"

// The account requests. Each hides its whole query, with the sending time as "once", in
// one enciphered "secret" parameter; the URL is built on the worker when the task runs.

class AccountLoginTask : public webTask {
public:
    AccountLoginTask(std::string account, std::string password, std::string version)
        : account(std::move(account)), password(std::move(password)), version(std::move(version)) {}
    bool IsReady() override;
    std::string BuildUrl() override;
    // The plain query for a given "once" value.
    std::string PlainQuery(const std::string& once) const;

    std::string account;
    std::string password;
    std::string version;
};

class DeviceRegisterTask : public webTask {
public:
    DeviceRegisterTask(std::string keychain, std::string version)
        : keychain(std::move(keychain)), version(std::move(version)) {}
    bool IsReady() override;
    std::string BuildUrl() override;
    std::string PlainQuery(const std::string& once) const;

    std::string keychain;
    std::string version;  // carried, not sent
};

class ChangePasswordTask : public webTask {
public:
    ChangePasswordTask(std::string account, std::string oldPassword, std::string newPassword)
        : account(std::move(account)), oldPassword(std::move(oldPassword)), newPassword(std::move(newPassword)) {}
    bool IsReady() override;
    std::string BuildUrl() override;
    std::string PlainQuery(const std::string& once) const;

    std::string account;
    std::string oldPassword;
    std::string newPassword;
};

class CheckUserTask : public webTask {
public:
    CheckUserTask(std::string account, std::string sessionId)
        : account(std::move(account)), sessionId(std::move(sessionId)) {}
    bool IsReady() override;
    std::string BuildUrl() override;
    std::string PlainQuery(const std::string& once) const;

    std::string account;
    std::string sessionId;
};

class ForgetPasswordTask : public webTask {
public:
    explicit ForgetPasswordTask(std::string keychain) : keychain(std::move(keychain)) {}
    bool IsReady() override;
    std::string BuildUrl() override;
    std::string PlainQuery(const std::string& once) const;

    std::string keychain;
};
