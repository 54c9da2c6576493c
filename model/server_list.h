#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_base.h"
#include "model/server_group.h"

// The server groups in the order of the service's answer.
class ServerList : public ModelBase {
public:
    ServerList() = default;
    ServerList(const ServerList&) = default;
    ServerList& operator=(const ServerList&) = default;

    int32_t GetGroupCount() const { return static_cast<int32_t>(groups.size()); }
    std::vector<ServerGroupA>& GetGroupsRef() { return groups; }
    const std::vector<ServerGroupA>& GetGroupsRef() const { return groups; }
    void SetGroups(const std::vector<ServerGroupA>& list) { groups = list; }

    // Set once every group picture was found on disk; never cleared.
    void SetImagesChecked() { imagesChecked = true; }
    bool AreImagesChecked() const { return imagesChecked; }

    // The first group with this id, available or not; `out` untouched when none.
    bool FindGroup(const std::string& id, ServerGroupA& out) const;
    // The n-th available group (the row in the lists that show only those).
    bool GetAvailableGroupAt(uint32_t n, ServerGroupA& out) const;
    std::vector<ServerGroupA> GetAvailableGroups() const;
    bool GetFirstAvailableGroupId(std::string& out) const;
    // Skips groups for VIP users only.
    bool GetFirstFreeGroupId(std::string& out) const;

private:
    std::vector<ServerGroupA> groups;
    bool imagesChecked = false;
};
