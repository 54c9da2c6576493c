#pragma once
#include <string>

#include "model/model_base.h"

// One purchase of the signed-in account. The package name is not in the answer: the
// data store fills it in from the service list.
class BuyRecord : public ModelBase {
public:
    BuyRecord() = default;
    BuyRecord(const BuyRecord&) = default;
    BuyRecord& operator=(const BuyRecord&) = default;

    // Copies the six texts, not the flags.
    bool CopyFrom(const ModelBase* source) override;

    void SetOrderNumber(const std::string& text) { orderNumber = text; }
    void SetServiceId(const std::string& text) { serviceId = text; }
    void SetServiceName(const std::string& text) { serviceName = text; }
    void SetPrice(const std::string& text) { price = text; }
    void SetAddTime(const std::string& text) { addTime = text; }
    void SetPayTime(const std::string& text) { payTime = text; }
    std::string GetOrderNumber() const { return orderNumber; }
    std::string GetServiceId() const { return serviceId; }
    std::string GetServiceName() const { return serviceName; }
    std::string GetPrice() const { return price; }
    std::string GetAddTime() const { return addTime; }
    std::string GetPayTime() const { return payTime; }

private:
    std::string orderNumber;
    std::string serviceId;
    std::string serviceName;
    std::string price;
    std::string addTime;
    std::string payTime;
};
