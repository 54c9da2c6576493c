/*
 * Reads and writes single values under HKEY_CURRENT_USER. Each method opens the key with the
 * access it needs, makes its call and lets UniqueKey close the key on return, so no state is kept
 * between calls. Failures come back as false, without the Windows error code.
 */
#include "foundation/registry.h"

#include <vector>

#include "foundation/unique_handle.h"

namespace {

// Also the limit for GetString: a longer value makes the query fail instead of being cut.
constexpr DWORD kTextBuffer = 260;

// The sub-key of HKEY_CURRENT_USER opened for `access`; invalid when it cannot be.
UniqueKey OpenKey(const std::string& subKey, REGSAM access) {
    UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, access, key.Receive()) != ERROR_SUCCESS) key.Release();
    return key;
}

}  // namespace

bool Registry::SetString(const std::string& subKey, const std::string& name, const std::string& text) {
    // Empty text is never stored, so a reader sees it as a missing value.
    if (text.empty()) return DeleteValue(subKey, name);
    const UniqueKey key = OpenKey(subKey, KEY_ALL_ACCESS);
    if (!key) return false;
    // The size leaves out the terminating zero: "abc" is stored as 3 bytes.
    return RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

bool Registry::SetDword(const std::string& subKey, const std::string& name, DWORD value) {
    const UniqueKey key = OpenKey(subKey, KEY_ALL_ACCESS);
    if (!key) return false;
    return RegSetValueExA(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}

bool Registry::GetString(const std::string& subKey, const std::string& name, std::string& text) {
    const UniqueKey key = OpenKey(subKey, KEY_READ);
    if (!key) return false;
    char buffer[kTextBuffer] = {};
    DWORD size = kTextBuffer;
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        size == 0) {
        // An empty value is treated like a missing one.
        return false;
    }
    // Stored text need not end in a zero, as SetString's does not, so the scan is bounded by the
    // size returned as well as by the buffer.
    size_t length = 0;
    while (length < size && length < kTextBuffer && buffer[length] != '\0') ++length;
    text.assign(buffer, length);
    return true;
}

bool Registry::SetBinary(const std::string& subKey, const std::string& name, const std::string& data) {
    return SetRaw(subKey, name, data, REG_BINARY);
}

bool Registry::SetRaw(const std::string& subKey, const std::string& name, const std::string& data, DWORD type) {
    const UniqueKey key = OpenKey(subKey, KEY_ALL_ACCESS);
    if (!key) return false;
    return RegSetValueExA(key.Get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool Registry::GetRaw(const std::string& subKey, const std::string& name, std::string& data, DWORD& type) {
    const UniqueKey key = OpenKey(subKey, KEY_READ);
    if (!key) return false;
    DWORD size = 0;
    // With no buffer given, this call only reports the value's size and type.
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    // The extra byte keeps the buffer non-empty for a value of zero length, so the second query
    // still gets a real pointer.
    std::vector<BYTE> buffer(size + 1, 0);
    // Sets `size` again to what was actually read. A value that has outgrown the buffer since the
    // first query makes this fail.
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, buffer.data(), &size) != ERROR_SUCCESS) {
        return false;
    }
    // Built with an explicit length, so zero bytes within the data are kept.
    data.assign(reinterpret_cast<const char*>(buffer.data()), size);
    return true;
}

bool Registry::DeleteValue(const std::string& subKey, const std::string& name) {
    const UniqueKey key = OpenKey(subKey, KEY_ALL_ACCESS);
    if (!key) return false;
    LONG rc = RegDeleteValueA(key.Get(), name.c_str());
    // A value that is already gone counts as deleted; a key that cannot be opened has returned
    // false above.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool Registry::CreateKey(const std::string& subKey) {
    UniqueKey key;
    // RegCreateKeyExA opens a key that already exists and leaves its values alone, so EnsureKey
    // can be called at every start. The key is non-volatile and so outlasts a restart of Windows.
    return RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, key.Receive(), nullptr) == ERROR_SUCCESS;
}
