#pragma once
#include <string>

#include "foundation/cache.h"
#include "model/model_base.h"

class CacheDB;

// The id of the chosen server group, kept in the cache row "group_id".
class SelectGroupId : public ModelBase, public Cache {
public:
    explicit SelectGroupId(CacheDB* db = nullptr) : Cache(db) {}
    SelectGroupId(const SelectGroupId&) = default;
    SelectGroupId& operator=(const SelectGroupId&) = default;

    std::string GetGroupId() const { return groupId; }
    // Persists nothing: the group choice saves after each change.
    void SetGroupId(const std::string& id) { groupId = id; }

    // A non-empty cached id is taken and the record made valid.
    bool LoadFromCache() override;
    // Writes a non-empty id only, so an emptied choice leaves the last id cached.
    bool SaveToCache() override;
    bool ClearCache() override;

private:
    std::string groupId;
};
