/*
 * Looks packages up by position or id and returns copies. With duplicate ids the earliest package
 * supplies the name.
 */
#include "model/service_list.h"

bool ServiceList::GetServiceAt(uint32_t i, Service& out) const {
    if (i >= services.size()) return false;
    out = services[i];
    return true;
}

std::string ServiceList::FindNameById(const std::string& id) const {
    for (const Service& service : services) {
        if (service.GetSrvId() == id) return service.GetSrvName();
    }
    return std::string();
}
