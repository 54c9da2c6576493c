#pragma once
#include <cstdint>

#include "model/server_group.h"

class IDataStore;

// Chooses the server group: at sign-in, after a downgrade and when the user picks a
// row, keeping VIP-only groups away from other users. Every change of the choice is
// saved (a non-empty id only). Works on copies of the stored list, so a list that a
// worker replaces meanwhile is never read half-written.
class ServerSelecter {
public:
    explicit ServerSelecter(IDataStore* store) : dataStore(store) {}
    virtual ~ServerSelecter() = default;

    // Keeps a chosen group that is still listed (moved to a free one for a non-VIP user)
    // and returns false; otherwise chooses the first available (VIP) or first free
    // group and returns true.
    bool Select(bool isVip);
    // Moves a VIP-only choice to the first free group. Always true.
    bool EnsureFreeGroup();
    void SelectFirstFreeGroup();
    void SelectFirstAvailableGroup();
    // Row n of the available groups; true when the choice changed.
    bool SelectAvailableAt(uint32_t n);
    bool GetCurrentGroup(ServerGroupA& out);

private:
    IDataStore* dataStore;  // not owned
};
