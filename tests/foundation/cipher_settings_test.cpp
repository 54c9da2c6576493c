#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/des_cipher.h"

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\VexaForWindows\\Settings";

// Sets text values under the settings key for the life of the object.
class SettingOverrides {
public:
    SettingOverrides() {
        RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key_, nullptr);
    }
    ~SettingOverrides() {
        if (key_ == nullptr) return;
        for (const std::wstring& name : names_) RegDeleteValueW(key_, name.c_str());
        RegCloseKey(key_);
    }
    SettingOverrides(const SettingOverrides&) = delete;
    SettingOverrides& operator=(const SettingOverrides&) = delete;

    bool Set(const wchar_t* name, const wchar_t* value) {
        names_.push_back(name);
        const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
        return key_ != nullptr && RegSetValueExW(key_, name, 0, REG_SZ,
                                                 reinterpret_cast<const BYTE*>(value), bytes) == ERROR_SUCCESS;
    }

private:
    HKEY key_ = nullptr;
    std::vector<std::wstring> names_;
};

// The settings are read once, at the first use of the cipher in this process: this program
// holds only this test. A key of the wrong length falls back to the built-in key; a valid
// IV is used. Expected cipher text from pycryptodome (key "kxeb2035", IV "12345678").
TEST(TextCipherSettings, OverridesAreReadAndWrongLengthsIgnored) {
    SettingOverrides overrides;
    ASSERT_TRUE(overrides.Set(L"textCipherKey", L"short"));
    ASSERT_TRUE(overrides.Set(L"textCipherIv", L"12345678"));
    EXPECT_EQ(DesEncryptToHex("abc"), "cca3bf74770a1e17");
    std::string plain;
    ASSERT_TRUE(DesDecryptFromHex("cca3bf74770a1e17", plain));
    EXPECT_EQ(plain, "abc");
}

}  // namespace
