#pragma once
#include <windows.h>
#include <string>

// Values under HKEY_CURRENT_USER. Each call opens and closes its key. Texts are narrow
// (ANSI code page); sub-keys must exist for the writers, which do not create them.
class Registry {
public:
    virtual ~Registry() = default;

    // A non-empty text is written as REG_SZ without a terminating zero; an empty text
    // deletes the value (a missing value is no error).
    bool SetString(const std::string& subKey, const std::string& name, const std::string& text);
    bool SetDword(const std::string& subKey, const std::string& name, DWORD value);
    // Up to 259 bytes, up to the first zero byte; false for a missing, empty or longer
    // value, `text` then untouched.
    bool GetString(const std::string& subKey, const std::string& name, std::string& text);
    // Binary data of any size (a zero byte is data like any other).
    bool SetBinary(const std::string& subKey, const std::string& name, const std::string& data);
    // The bytes as they are, with the type given (what GetRaw read, written back).
    bool SetRaw(const std::string& subKey, const std::string& name, const std::string& data, DWORD type);
    // The value's bytes at their real size and its type; false when absent.
    bool GetRaw(const std::string& subKey, const std::string& name, std::string& data, DWORD& type);
    bool DeleteValue(const std::string& subKey, const std::string& name);
    bool CreateKey(const std::string& subKey);
    bool EnsureKey(const std::string& subKey) { return CreateKey(subKey); }
};
