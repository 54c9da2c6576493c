/*
 * Provides the one process-wide manager, whose LogUrl answers without looking at its record.
 */
#include "foundation/log_manager.h"

XLogManager& XLogManager::GetInstance() {
    static XLogManager instance;
    return instance;
}

bool XLogManager::LogUrl(const XUrlRecord& /*record*/) { return HasWriter(); }
