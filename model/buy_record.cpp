/*
 * Copies a purchase's texts; dynamic_cast turns a null or foreign source into null, which returns
 * false before any change.
 */
#include "model/buy_record.h"

bool BuyRecord::CopyFrom(const ModelBase* source) {
    const BuyRecord* other = dynamic_cast<const BuyRecord*>(source);
    if (!other) return false;
    orderNumber = other->orderNumber;
    serviceId = other->serviceId;
    serviceName = other->serviceName;
    price = other->price;
    addTime = other->addTime;
    payTime = other->payTime;
    return true;
}
