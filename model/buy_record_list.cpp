/*
 * Copies another list's records; a null or foreign source changes nothing.
 */
#include "model/buy_record_list.h"

bool BuyRecordList::CopyFrom(const ModelBase* source) {
    const BuyRecordList* other = dynamic_cast<const BuyRecordList*>(source);
    if (!other) return false;
    records = other->records;
    namesResolved = false;
    return true;
}
