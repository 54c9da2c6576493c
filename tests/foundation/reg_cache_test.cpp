// Values under HKCU\Software\VexaForWindows in the prefix's real registry.
#include <gtest/gtest.h>

#include "foundation/reg_cache.h"

namespace {

constexpr char kKey[] = "Software\\VexaForWindows";

class RegValues : public ::testing::Test {
protected:
    // Cleaning beforehand keeps values left by an interrupted run out of the test, and cleaning
    // afterwards leaves none in the user's real registry. The results are ignored because a value
    // is often missing.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean() {
        registry.DeleteValue(kKey, "username");
        registry.DeleteValue(kKey, "password");
        registry.DeleteValue(kKey, "vexa-io-test");
    }
    // Needed even by tests that use only the registry member, as its writers fail when the key
    // does not exist.
    RegCache cache;  // creates the key
    Registry registry;
};

TEST_F(RegValues, PasswordIsStoredProtectedAndReadBackWhole) {
    // At 404 bytes this is well past the 259 that plain text reads allow, so it shows that
    // passwords are not bound by that limit.
    const std::string longPassword = "p'w;" + std::string(400, 'x');
    for (const std::string& password : {std::string("s3cret"), longPassword}) {
        ASSERT_TRUE(cache.SetValue("password", password));
        std::string data;
        DWORD type = REG_NONE;
        ASSERT_TRUE(registry.GetRaw(kKey, "password", data, type));
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
        // Six characters are all of "s3cret" and the start "p'w;xx" of the long one, so a password
        // stored in clear would be found.
        EXPECT_EQ(std::string::npos, data.find(password.substr(0, 6)));
        std::string read;
        EXPECT_TRUE(cache.GetValue("password", read));
        EXPECT_EQ(password, read);
    }
}

TEST_F(RegValues, PlainPasswordFromAnEarlierRunIsReadAndProtectedAtTheNextSave) {
    // Written past the cache to get a plain string value, which the cache itself would store as
    // REG_BINARY.
    ASSERT_TRUE(registry.SetString(kKey, "password", "older-plain"));
    std::string read;
    ASSERT_TRUE(cache.GetValue("password", read));
    EXPECT_EQ("older-plain", read);

    ASSERT_TRUE(cache.SetValue("password", read));
    std::string data;
    DWORD type = REG_NONE;
    ASSERT_TRUE(registry.GetRaw(kKey, "password", data, type));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    std::string again;
    EXPECT_TRUE(cache.GetValue("password", again));
    EXPECT_EQ("older-plain", again);
}

TEST_F(RegValues, UnreadableProtectedPasswordReadsAsAbsent) {
    // The length is given because the second byte is zero and would end the text early: 3 bytes
    // and the 7 of "garbage" make 10.
    ASSERT_TRUE(registry.SetBinary(kKey, "password", std::string("\x01\x00\x02garbage", 10)));
    std::string read = "untouched";
    EXPECT_FALSE(cache.GetValue("password", read));
    EXPECT_EQ("untouched", read);
}

TEST_F(RegValues, EmptyTextDeletesTheValue) {
    ASSERT_TRUE(cache.SetValue("username", "alice"));
    std::string read;
    ASSERT_TRUE(cache.GetValue("username", read));
    EXPECT_EQ("alice", read);

    EXPECT_TRUE(cache.SetValue("username", ""));
    // Reset so that the failed read below can be seen to leave the caller's text alone.
    read = "untouched";
    EXPECT_FALSE(cache.GetValue("username", read));
    EXPECT_EQ("untouched", read);
    EXPECT_TRUE(cache.SetValue("username", ""));  // a missing value is no error

    ASSERT_TRUE(cache.SetValue("password", "pw"));
    EXPECT_TRUE(cache.DeleteValue("password"));
    EXPECT_FALSE(cache.GetValue("password", read));
}

TEST_F(RegValues, TextReadsStopAt259Bytes) {
    struct Case {
        std::string stored;
        bool found;
    };
    // A value of 260 bytes is refused whole, not cut to 259. The last row checks that non-ASCII
    // text comes back byte for byte.
    const Case cases[] = {{std::string(259, 'a'), true}, {std::string(260, 'b'), false}, {"中文", true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(registry.SetString(kKey, "vexa-io-test", c.stored));
        std::string read = "untouched";
        EXPECT_EQ(c.found, registry.GetString(kKey, "vexa-io-test", read)) << c.stored.size();
        EXPECT_EQ(c.found ? c.stored : std::string("untouched"), read);
    }
}

TEST_F(RegValues, WritersNeedAnExistingKey) {
    EXPECT_FALSE(registry.SetString("Software\\VexaForWindows\\NoSuchKey", "x", "y"));
    EXPECT_FALSE(registry.SetDword("Software\\VexaForWindows\\NoSuchKey", "x", 1));
    std::string read;
    DWORD type = REG_NONE;
    EXPECT_FALSE(registry.GetRaw("Software\\VexaForWindows\\NoSuchKey", "x", read, type));
}

}  // namespace
