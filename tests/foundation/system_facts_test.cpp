// Version text, adapter choice, ICMP echo on loopback, small helpers.
#include <gtest/gtest.h>

#include <iphlpapi.h>

#include "foundation/browser_agent.h"
#include "foundation/icmp_ping.h"
#include "foundation/kv_ping.h"
#include "foundation/log_manager.h"
#include "foundation/path_chars.h"
#include "foundation/system_info.h"
#include "foundation/url_record.h"

namespace {

TEST(OsVersionText, NamesEachVersionWithItsBlanks) {
    struct Case {
        OsVersionFacts facts;
        const wchar_t* text;
    };
    // The first pair is the true version, the second the one Windows reports to the program.
    // Windows 8.1 and 10 report 6.2 to programs whose manifest does not name them, hence rows with
    // 10.0 or 6.3 against 6.2. Product 1 is a workstation, 3 a server.
    auto facts = [](DWORD tMaj, DWORD tMin, DWORD maj, DWORD min, BYTE product, bool is64,
                    WORD arch = PROCESSOR_ARCHITECTURE_INTEL) {
        OsVersionFacts f;
        f.trueMajor = tMaj;
        f.trueMinor = tMin;
        f.major = maj;
        f.minor = min;
        f.platformId = VER_PLATFORM_WIN32_NT;
        f.productType = product;
        f.is64BitOs = is64;
        f.nativeArchitecture = arch;
        return f;
    };
    // The blanks belong to the expected text and are compared exactly, so they must not be tidied.
    // Version 6.1 gives win7 for a server too, while 6.0 and 5.2 are told apart by product type.
    // Both 5.2 rows have is64 false, so the "64" of XP does not come from that flag.
    const Case cases[] = {
        {facts(10, 0, 6, 2, 1, true), L" win10  64"},
        {facts(10, 0, 6, 2, 1, false), L" win10 "},
        {facts(6, 3, 6, 2, 1, true), L"win8.1 64 "},
        {facts(6, 3, 6, 2, 1, false), L"win8.1"},
        {facts(6, 2, 6, 2, 1, true), L"win8 64 "},
        {facts(6, 2, 6, 2, 3, false), L""},  // Server 2012
        {facts(6, 1, 6, 1, 1, false), L" win7 "},
        {facts(6, 1, 6, 1, 3, true), L" win7  64 "},
        {facts(6, 0, 6, 0, 1, false), L" Vista "},
        {facts(6, 0, 6, 0, 3, false), L" Server08 "},
        {facts(5, 2, 5, 2, 1, false, PROCESSOR_ARCHITECTURE_AMD64), L" XP 64"},
        {facts(5, 2, 5, 2, 3, false, PROCESSOR_ARCHITECTURE_AMD64), L" Server03 "},
        {facts(5, 1, 5, 1, 1, false), L" XP "},
        {facts(5, 0, 5, 0, 1, false), L""},  // Windows 2000
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::wstring(c.text), OsVersionText(c.facts))
            << c.facts.trueMajor << "." << c.facts.trueMinor << " / " << c.facts.major << "." << c.facts.minor;
    }
}

TEST(GetOsVersionName, StaysInsideTheCallersBuffer) {
    wchar_t buffer[200];
    wmemset(buffer, L'#', 200);
    GetOsVersionName(buffer, 200);
    std::wstring full(buffer);
    EXPECT_FALSE(full.empty());
    EXPECT_LT(full.size(), 200u);

    // The buffer has five characters but the call is told four: three of text and the closing zero
    // fit, and the fifth must keep its '#'.
    wchar_t small[5];
    wmemset(small, L'#', 5);
    GetOsVersionName(small, 4);
    EXPECT_EQ(full.substr(0, 3), std::wstring(small));
    EXPECT_EQ(L'#', small[4]);
}

TEST(GetNtVersionNumbers, FillsTheRecord) {
    OSVERSIONINFOEXW version;
    ASSERT_TRUE(GetNtVersionNumbers(version));
    EXPECT_GE(version.dwMajorVersion, 5u);
    // Windows build numbers fit in 16 bits, so a set upper bit would mean that the field holds
    // more than the number.
    EXPECT_EQ(0u, version.dwBuildNumber >> 16);
}

// True exactly for a 32-bit process on 64-bit Windows: the win32 tests run under Wine's
// WoW64 layer (a 64-bit Wine), the win64 ones natively. Kernel32's own answer is the oracle.
TEST(IsOs64Bit, TrueExactlyUnderWow64) {
    BOOL underWow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &underWow64));
    // This checks the machine, not the function: on 32-bit Windows a 32-bit process does not run
    // under WoW64, and the expectation would fail.
    EXPECT_EQ(underWow64 != FALSE, sizeof(void*) == 4) << "the tests run on 64-bit Windows";
    EXPECT_EQ(IsOs64Bit(), underWow64 != FALSE);
}

// Fills the address with six rising bytes, so a first byte of 0x0A reads as 0A0B0C0D0E0F and shows
// which adapter was chosen.
IP_ADAPTER_INFO Adapter(UINT type, BYTE first) {
    IP_ADAPTER_INFO a = {};
    a.Type = type;
    a.AddressLength = 6;
    for (BYTE i = 0; i < 6; ++i) a.Address[i] = static_cast<BYTE>(first + i);
    return a;
}

TEST(ChooseAdapterAddress, EthernetBeatsWirelessWhateverTheOrder) {
    // Types 24, 71 and 6 are the loopback, wireless and Ethernet interface types. The list runs
    // loop, wifi, wired, wired2, so the expected address shows that Ethernet wins over an earlier
    // wireless adapter and that the first of two Ethernet adapters is taken.
    IP_ADAPTER_INFO loop = Adapter(24, 0x00), wifi = Adapter(71, 0xA0), wired = Adapter(6, 0x0A),
                    wired2 = Adapter(6, 0x50);
    loop.Next = &wifi;
    wifi.Next = &wired;
    wired.Next = &wired2;
    EXPECT_EQ("0A0B0C0D0E0F", ChooseAdapterAddress(&loop));
    // Cutting the list here drops both Ethernet adapters and leaves wireless as the choice. The
    // next cut leaves loopback alone, which gives the same empty text as no list at all.
    wifi.Next = nullptr;
    EXPECT_EQ("A0A1A2A3A4A5", ChooseAdapterAddress(&loop));
    loop.Next = nullptr;
    EXPECT_EQ("", ChooseAdapterAddress(&loop));
    EXPECT_EQ("", ChooseAdapterAddress(nullptr));
}

TEST(GetMacAddress, GivesTwelveUpperHexDigitsOrLeavesTheText) {
    std::string address = "untouched";
    // A machine without a suitable adapter passes as well: the call still returns true and the
    // text stays as it was.
    EXPECT_TRUE(GetMacAddress(address));
    if (address != "untouched") {
        ASSERT_EQ(12u, address.size());
        EXPECT_EQ(std::string::npos, address.find_first_not_of("0123456789ABCDEF")) << address;
    }
}

TEST(Icmp, DottedAddressIsTakenWithoutLookup) {
    CPing winsock;
    ULONG address = 0;
    // Starts at the opposite of the expected answer, so the test fails if the call does not write
    // it.
    bool lookedUp = true;
    ASSERT_TRUE(ResolvePingAddress("127.0.0.1", address, lookedUp));
    EXPECT_FALSE(lookedUp);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), address);
    // A name goes through the resolver ("localhost" is answered from the hosts file).
    ASSERT_TRUE(ResolvePingAddress("localhost", address, lookedUp));
    EXPECT_TRUE(lookedUp);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), address);
}

TEST(Icmp, EchoToLoopbackIsAnswered) {
    ASSERT_TRUE(LoadIcmpApi());
    CPing winsock;
    // Starts above the 2000 limit checked below, so a round trip that was never written would
    // fail.
    DWORD roundTrip = 12345;
    ASSERT_TRUE(IcmpPingHost("127.0.0.1", 2000, roundTrip));
    EXPECT_LT(roundTrip, 2000u);
}

class LoopbackServer : public KvPing {
public:
    explicit LoopbackServer(std::string h) : host(std::move(h)) {}
    std::string GetPingHost() override { return host; }
    std::string host;
};

// Stands in for an echo that got no answer within the time-out.
class SilentServer : public LoopbackServer {
public:
    using LoopbackServer::LoopbackServer;
    // Lets the test see which time-out Ping handed to Echo.
    unsigned long timeoutSeen = 0;

protected:
    bool Echo(const std::string& /*host*/, unsigned long timeoutMs, unsigned long& /*roundTrip*/) override {
        // The round trip is left unwritten, as there is no answer to measure.
        timeoutSeen = timeoutMs;
        return false;
    }
};

TEST(KvPing, SuccessRecordsTheRoundTripAndClearsTheFlags) {
    LoopbackServer server("127.0.0.1");
    // The flags and the round trip all start at values that a successful ping has to change.
    server.failed = true;
    server.SetQueued(true);
    server.roundTripMs = -1;
    EXPECT_TRUE(server.Ping());
    EXPECT_FALSE(server.failed);
    EXPECT_FALSE(server.IsQueued());
    // Zero is allowed, because an echo on loopback can take less than a millisecond.
    EXPECT_GE(server.GetRoundTrip(), 0);
}

TEST(KvPing, FailureSetsTheFlagAndKeepsThePreviousRoundTrip) {
    SilentServer server("127.0.0.1");
    server.roundTripMs = 42;
    server.SetQueued(true);
    EXPECT_FALSE(server.Ping());
    EXPECT_TRUE(server.failed);
    EXPECT_FALSE(server.IsQueued());
    // The old 42 stays readable after a failure, so a caller must look at the failed flag to know
    // whether the last ping was answered.
    EXPECT_EQ(42, server.GetRoundTrip());
    EXPECT_EQ(3000u, server.timeoutSeen);
}

TEST(ReplacePathChars, ProgramPathBecomesAName) {
    // Colon, backslash and dot each become one underscore, so "C:\" turns into "C__" and the
    // length stays the same; blanks are kept.
    std::string path = "C:\\Program Files\\Vexa\\VexaVPN.exe";
    ReplacePathChars(path);
    EXPECT_EQ("C__Program Files_Vexa_VexaVPN_exe", path);
    std::wstring wide = L"D:\\a.b\\c";
    ReplacePathChars(wide);
    EXPECT_EQ(L"D__a_b_c", wide);
}

TEST(XLogManager, KeepsNoLog) {
    XUrlRecord record;
    record.host = "example.invalid";
    EXPECT_FALSE(XLogManager::GetInstance().LogUrl(record));
    EXPECT_TRUE(record.logTime.empty());
}

TEST(IsWebAddress, OnlyPlainWebAddressesReachTheShell) {
    struct Case {
        std::string url;
        bool open;
    };
    // The scheme must be http or https with both slashes, in upper or lower case, at the very
    // start. A blank, quote, line break or zero byte later on also refuses the address, since a
    // quote or blank could end it and begin another argument. The row with the zero byte gives its
    // length, 19, because a plain literal would stop at the zero.
    const Case cases[] = {
        {"http://127.0.0.1:18000/pay/alipay_pc/alipay.php?userid=a&srvid=1", true},
        {"HTTPS://Support.example.invalid/kefu", true},
        {"hTtP://x", true},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"\\\\server\\share\\run.exe", false},
        {"calc", false},
        {"", false},
        {"http:/x", false},
        {"ftp://files.example.invalid/a", false},
        {"javascript:alert(1)", false},
        {" http://leading.blank", false},
        {"http://a.invalid/\r\nnext", false},
        {std::string("http://a.invalid/\0x", 19), false},
        {"http://a.invalid/\" --incognito", false},
        {"http://a.invalid/ b", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.open, IsWebAddress(c.url)) << c.url;
        // Only what must be refused goes further: the shell is never reached with it.
        if (!c.open) {
            EXPECT_FALSE(ShellOpenWebAddress(c.url, SW_HIDE)) << c.url;
        }
    }
    BrowserAgent browser;
    EXPECT_TRUE(browser.OpenUrl("file:///C:/Windows/notepad.exe"));  // skipped, still true
}

}  // namespace
