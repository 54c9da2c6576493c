/*
 * Copies a notice's content fields; null or another record type returns false and changes nothing,
 * and the valid and updated flags are not copied.
 */
#include "model/notice.h"

bool Notice::CopyFrom(const ModelBase* source) {
    const Notice* other = dynamic_cast<const Notice*>(source);
    if (!other) return false;
    popup = other->popup;
    content = other->content;
    endDateTime = other->endDateTime;
    return true;
}
