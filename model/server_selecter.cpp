/*
 * Reads the chosen group id and the group list from the data store, decides whether the choice can
 * stand, and writes a new id back through SetSelectedGroupId. No choice is kept in this class, so
 * every call starts from the store's current state.
 */
#include "model/server_selecter.h"

#include <string>

#include "model/data_store.h"

bool ServerSelecter::Select(bool isVip) {
    const std::string chosen = dataStore->GetSelectGroupId().GetGroupId();
    ServerGroupA group;
    if (!chosen.empty() && dataStore->GetServerList().FindGroup(chosen, group)) {
        // This may still replace the choice, so the false below means only that the old id was
        // found in the list, not that the selection is unchanged.
        if (!isVip) EnsureFreeGroup();
        return false;
    }
    if (isVip) SelectFirstAvailableGroup();
    else
        SelectFirstFreeGroup();
    return true;
}

bool ServerSelecter::EnsureFreeGroup() {
    const std::string chosen = dataStore->GetSelectGroupId().GetGroupId();
    ServerGroupA group;
    // An empty or unlisted choice is left alone here; Select is what replaces those.
    if (!chosen.empty() && dataStore->GetServerList().FindGroup(chosen, group) && !group.IsFree())
        SelectFirstFreeGroup();
    return true;
}

void ServerSelecter::SelectFirstFreeGroup() {
    std::string id;
    // The result is not checked: with no matching group the id stays empty, and that empty id is
    // what the store receives.
    dataStore->GetServerList().GetFirstFreeGroupId(id);
    dataStore->SetSelectedGroupId(id);
}

void ServerSelecter::SelectFirstAvailableGroup() {
    std::string id;
    dataStore->GetServerList().GetFirstAvailableGroupId(id);
    dataStore->SetSelectedGroupId(id);
}

bool ServerSelecter::SelectAvailableAt(uint32_t n) {
    ServerGroupA group;
    if (!dataStore->GetServerList().GetAvailableGroupAt(n, group)) return false;
    // Picking the group already chosen also gives false, the same answer as a row that does not
    // exist.
    if (group.GetGroupId() == dataStore->GetSelectGroupId().GetGroupId()) return false;
    dataStore->SetSelectedGroupId(group.GetGroupId());
    return true;
}

bool ServerSelecter::GetCurrentGroup(ServerGroupA& out) {
    const std::string chosen = dataStore->GetSelectGroupId().GetGroupId();
    // Without this test an empty choice would match a listed group whose own id is empty.
    if (chosen.empty()) return false;
    return dataStore->GetServerList().FindGroup(chosen, out);
}
