#pragma once
#include <string>

#include "foundation/registry.h"

// Values of a record under HKEY_CURRENT_USER "Software\VexaForWindows"; the key is
// created by the constructor when missing. "password" is a secret: stored as binary
// data protected for the current Windows user, read back as its plain text; a plain
// REG_SZ left by an earlier run still reads and is protected at the next save.
class RegCache : public Registry {
public:
    static constexpr char kKey[] = "Software\\VexaForWindows";

    RegCache();
    ~RegCache() override = default;

    // An empty text deletes the value.
    bool SetValue(const std::string& name, const std::string& text);
    bool GetValue(const std::string& name, std::string& text);
    bool DeleteValue(const std::string& name);
};
