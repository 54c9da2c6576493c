#pragma once
#include <cstdint>
#include <string>

#include "client/web_task.h"

// Plain requests for what the client shows besides the account.

// One of the two address-service requests. Its URL is complete from the start and needs
// no base URL.
class GetUrlTask : public webTask {
public:
    // The address-service URL (its query already begun) and the client version.
    GetUrlTask(const std::string& addressUrl, const std::string& version);
    bool IsReady() override;
    std::string BuildUrl() override;

    std::string requestUrl;
};

// The notice; needs no base URL.
class GetNoticeTask : public webTask {
public:
    explicit GetNoticeTask(std::string version) : version(std::move(version)) {}
    bool IsReady() override;
    std::string BuildUrl() override;

    std::string version;
};

class GetServiceListTask : public webTask {
public:
    // `repeat`: how many failed requests came right before this one.
    explicit GetServiceListTask(int32_t repeat = 0) : repeat(repeat) {}
    std::string BuildUrl() override;

    int32_t repeat;
};

class GetBuyRecordTask : public webTask {
public:
    explicit GetBuyRecordTask(std::string account) : account(std::move(account)) {}
    bool IsReady() override;
    std::string BuildUrl() override;

    std::string account;
};

// Opens the payment page of a package in the user's browser; nothing is fetched here.
class BuyServiceTask : public webTask {
public:
    BuyServiceTask(std::string account, std::string serviceId)
        : account(std::move(account)), serviceId(std::move(serviceId)) {}
    bool Run() override;
    bool IsReady() override;
    std::string BuildUrl() override;

    std::string account;
    std::string serviceId;
};
