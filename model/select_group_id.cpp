/*
 * Loads, saves and clears the chosen group's id in one cache row. An empty id is neither taken nor
 * written, so a failed load leaves the current id in place.
 */
#include "model/select_group_id.h"

namespace {

constexpr char kGroupId[] = "group_id";

}  // namespace

bool SelectGroupId::LoadFromCache() {
    std::string id;
    if (!GetValue(kGroupId, id) || id.empty()) return false;
    groupId = id;
    SetValid(true);
    return true;
}

bool SelectGroupId::SaveToCache() {
    if (groupId.empty()) return false;
    SetValue(kGroupId, groupId);
    return true;
}

bool SelectGroupId::ClearCache() {
    // The id in memory stays, so a later SaveToCache writes it back.
    ClearValue(kGroupId);
    return true;
}
