#pragma once

class XUrlRecord;

// The URL-log manager. No log writer is ever installed, so nothing is logged and its
// filter and record store are never made.
class XLogManager {
public:
    static XLogManager& GetInstance();
    virtual ~XLogManager() = default;

    // False at once while no writer is installed (always).
    bool LogUrl(const XUrlRecord& record);
    bool HasWriter() const { return false; }

private:
    XLogManager() = default;
};
