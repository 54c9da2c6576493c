#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_base.h"
#include "model/service.h"

// The service packages, in the order of the service's answer.
class ServiceList : public ModelBase {
public:
    ServiceList() = default;
    ServiceList(const ServiceList&) = default;
    ServiceList& operator=(const ServiceList&) = default;

    void SetServices(const std::vector<Service>& list) { services = list; }
    std::vector<Service> GetServices() const { return services; }
    // False with `out` untouched when there is no i-th package.
    bool GetServiceAt(uint32_t i, Service& out) const;
    // The name of the first package with exactly this id; empty when none has it.
    std::string FindNameById(const std::string& id) const;

private:
    std::vector<Service> services;
};
