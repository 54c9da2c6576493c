/*
 * Hands a request's result from one object to another, emptying the source's message on the way.
 */
#include "model/error_info.h"

#include <utility>

std::string ErrorInfo::TakeMessage() {
    std::string taken = std::move(message);
    // A moved-from string has an unspecified value; only the clear guarantees that it ends up
    // empty.
    message.clear();
    return taken;
}

bool ErrorInfo::CopyFrom(ErrorInfo* source) {
    if (!source) return false;
    code = source->code;
    message = source->TakeMessage();
    kind = source->kind;
    success = source->success;
    return true;
}
