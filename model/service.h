/*
 * Carries one package's id, name, price and duration as unparsed text, so code that calculates
 * with the price or the days must convert them itself and allow for an empty field.
 */
#pragma once
#include <string>

// A purchasable service package.
class Service {
public:
    Service() = default;
    virtual ~Service() = default;
    // Declaring the copy operations leaves the class without implicit moves, so moving a Service
    // copies its texts.
    Service(const Service&) = default;
    Service& operator=(const Service&) = default;

    void SetSrvId(const std::string& text) { srvId = text; }
    void SetSrvName(const std::string& text) { srvName = text; }
    void SetUnitPrice(const std::string& text) { unitPrice = text; }
    void SetInitTimeExp(const std::string& text) { initTimeExp = text; }
    std::string GetSrvId() const { return srvId; }
    std::string GetSrvName() const { return srvName; }
    std::string GetUnitPrice() const { return unitPrice; }
    std::string GetInitTimeExp() const { return initTimeExp; }

private:
    std::string srvId;
    std::string srvName;
    std::string unitPrice;    // price as text
    std::string initTimeExp;  // duration in days as text
};
