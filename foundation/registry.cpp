#include "foundation/registry.h"

#include <vector>

namespace {

constexpr DWORD kTextBuffer = 260;

class OpenKey {
public:
    OpenKey(const std::string& subKey, REGSAM access) {
        if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, access, &key) != ERROR_SUCCESS) {
            key = nullptr;
        }
    }
    ~OpenKey() {
        if (key != nullptr) RegCloseKey(key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY key = nullptr;
};

}  // namespace

bool Registry::SetString(const std::string& subKey, const std::string& name, const std::string& text) {
    if (text.empty()) return DeleteValue(subKey, name);
    OpenKey k(subKey, KEY_ALL_ACCESS);
    if (k.key == nullptr) return false;
    return RegSetValueExA(k.key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

bool Registry::SetDword(const std::string& subKey, const std::string& name, DWORD value) {
    OpenKey k(subKey, KEY_ALL_ACCESS);
    if (k.key == nullptr) return false;
    return RegSetValueExA(k.key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}

bool Registry::GetString(const std::string& subKey, const std::string& name, std::string& text) {
    OpenKey k(subKey, KEY_READ);
    if (k.key == nullptr) return false;
    char buffer[kTextBuffer] = {};
    DWORD size = kTextBuffer;
    if (RegQueryValueExA(k.key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        size == 0) {
        return false;
    }
    size_t length = 0;
    while (length < size && length < kTextBuffer && buffer[length] != '\0') ++length;
    text.assign(buffer, length);
    return true;
}

bool Registry::SetBinary(const std::string& subKey, const std::string& name, const std::string& data) {
    OpenKey k(subKey, KEY_ALL_ACCESS);
    if (k.key == nullptr) return false;
    return RegSetValueExA(k.key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool Registry::GetRaw(const std::string& subKey, const std::string& name, std::string& data, DWORD& type) {
    OpenKey k(subKey, KEY_READ);
    if (k.key == nullptr) return false;
    DWORD size = 0;
    if (RegQueryValueExA(k.key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    std::vector<BYTE> buffer(size + 1, 0);
    if (RegQueryValueExA(k.key, name.c_str(), nullptr, &type, buffer.data(), &size) != ERROR_SUCCESS) {
        return false;
    }
    data.assign(reinterpret_cast<const char*>(buffer.data()), size);
    return true;
}

bool Registry::DeleteValue(const std::string& subKey, const std::string& name) {
    OpenKey k(subKey, KEY_ALL_ACCESS);
    if (k.key == nullptr) return false;
    LONG rc = RegDeleteValueA(k.key, name.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool Registry::CreateKey(const std::string& subKey) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}
