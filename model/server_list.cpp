/*
 * Answers lookups over the stored groups by scanning them from the front, so list order decides
 * which group wins. Results are copied into the caller's object, which later changes to the list
 * do not affect. A search that finds nothing returns false and leaves the output as it was.
 */
#include "model/server_list.h"

bool ServerList::FindGroup(const std::string& id, ServerGroupA& out) const {
    for (const ServerGroupA& group : groups) {
        if (group.GetGroupId() == id) {
            // With duplicate ids the earliest group is returned and later ones are not reachable
            // by id.
            out = group;
            return true;
        }
    }
    return false;
}

bool ServerList::GetAvailableGroupAt(uint32_t n, ServerGroupA& out) const {
    if (n >= groups.size()) return false;
    uint32_t row = 0;
    for (const ServerGroupA& group : groups) {
        if (!group.IsAvailable()) continue;
        if (row == n) {
            out = group;
            return true;
        }
        // Only available groups advance the row, so it equals the index in GetAvailableGroups().
        // With A unavailable and B and C available, n = 0 gives B, n = 1 gives C and n = 2 gives
        // false.
        ++row;
    }
    return false;
}

std::vector<ServerGroupA> ServerList::GetAvailableGroups() const {
    std::vector<ServerGroupA> available;
    for (const ServerGroupA& group : groups) {
        if (group.IsAvailable()) available.push_back(group);
    }
    return available;
}

bool ServerList::GetFirstAvailableGroupId(std::string& out) const {
    for (const ServerGroupA& group : groups) {
        if (group.IsAvailable()) {
            out = group.GetGroupId();
            return true;
        }
    }
    return false;
}

bool ServerList::GetFirstFreeGroupId(std::string& out) const {
    for (const ServerGroupA& group : groups) {
        if (group.IsAvailable() && group.IsFree()) {
            out = group.GetGroupId();
            return true;
        }
    }
    return false;
}
