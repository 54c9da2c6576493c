// Built-in settings with their overrides, the URL configuration with its cache rows and
// the agent's skip-proxy list, the working folder and the path and URL helpers.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/ansi_text.h"
#include "foundation/cache_db.h"
#include "foundation/registry.h"
#include "model/agent_conf.h"
#include "model/configure.h"
#include "model/path_creater.h"
#include "model/path_store.h"
#include "model/path_util.h"
#include "model/url_host.h"

namespace {

constexpr char kSettings[] = "Software\\VexaForWindows\\Settings";

std::string TempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    return WideToAnsi(temp);
}

bool IsFolder(const std::string& path) {
    DWORD a = GetFileAttributesW(AnsiToWide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return GetFileAttributesW(AnsiToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteText(const std::string& path, const std::string& text) {
    HANDLE f = CreateFileW(AnsiToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
}

std::string ReadText(const std::string& path) {
    HANDLE f = CreateFileW(AnsiToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(f, chunk, sizeof(chunk), &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(f);
    return text;
}

// Overrides the test sets itself, on names the prefix's loopback settings leave alone
// (those are never touched here), removed afterwards.
class SettingsKey : public ::testing::Test {
protected:
    static constexpr const char* kOwnNames[] = {"version", "cacheKey", "localPort"};
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean() {
        for (const char* name : kOwnNames) registry.DeleteValue(kSettings, name);
    }
    Registry registry;
};

TEST(VpnConfig, BuiltInDefaults) {
    VpnConfig config;
    config.AssignBuiltIns();
    const std::pair<std::string, std::string> expected[] = {
        {config.GetVersion(), "1.15"},
        {config.GetAddressUrl(), "http://address1.vexa.invalid/geturl/serviceAddress/geturl_roravuvor.php?encode=1"},
        {config.GetBackupAddressUrl(),
         "http://address2.vexa.invalid:81/geturl/serviceAddress/geturl_roravuvor.php?encode=1"},
        {config.GetNoticeUrl(), "http://address2.vexa.invalid:81/interFace/vpnnotice_vizazur_win.php?version="},
        {config.GetDataFolderName(), "VexaVPN"},
        {config.GetCacheFileName(), "vpncache"},
        {config.GetCacheKey(), "bluemaple"},
        {config.GetTempCacheName(), "tempcache"},
        {config.GetAgentExeName(), "vpnagent.exe"},
        {config.GetAgentConfName(), "vpnagent.conf"},
        {config.GetLocalPort(), "10801"},
        {config.GetPaymentHost1(), "pay1.vexa.invalid"},
        {config.GetPaymentHost2(), "pay2.vexa.invalid"},
    };
    for (const auto& [actual, want] : expected) EXPECT_EQ(want, actual);
    EXPECT_EQ(3000u, config.pingTimeoutMs);
    EXPECT_EQ("5be0917fd34ac6e82f0b5d19ae7c3864", config.GetAntiBotCookie());
    EXPECT_EQ("http://www.msftconnecttest.com/connecttest.txt", config.GetProbeUrl());
    EXPECT_EQ("192.0.2.1;192.0.2.2;192.0.2.3;192.0.2.4;192.0.2.5", config.GetServiceAddresses());
    EXPECT_EQ("192.0.2.2", config.GetRouteNoticeAddress());
    EXPECT_EQ("192.0.2.3", config.GetRouteServiceAddress());
}

TEST_F(SettingsKey, OverridesOfTheSameNameWin) {
    ASSERT_TRUE(registry.CreateKey(kSettings));
    ASSERT_TRUE(registry.SetString(kSettings, "version", "9.99"));
    ASSERT_TRUE(registry.SetString(kSettings, "cacheKey", "greenmaple"));
    ASSERT_TRUE(registry.SetDword(kSettings, "localPort", 10999));
    VpnConfig config;
    EXPECT_EQ("9.99", config.GetVersion());
    EXPECT_EQ("greenmaple", config.GetCacheKey());
    EXPECT_EQ("10999", config.GetLocalPort());
    EXPECT_EQ("VexaVPN", config.GetDataFolderName());
    registry.DeleteValue(kSettings, "cacheKey");
    config.InitDefaults();
    EXPECT_EQ("bluemaple", config.GetCacheKey());
}

// The test prefix must never let a setting lead outside loopback.
TEST(LoopbackPrefix, EveryHostNamingSettingIsLoopback) {
    VpnConfig config;
    for (const std::string& url : {config.GetAddressUrl(), config.GetBackupAddressUrl(), config.GetNoticeUrl(),
                                   config.GetProbeUrl()}) {
        EXPECT_EQ(0u, GetHostFromUrl(url).find("127.")) << url;
    }
    std::string addresses = config.GetServiceAddresses() + ";" + config.GetPaymentHost1() + ";" +
                            config.GetPaymentHost2() + ";" + config.GetRouteNoticeAddress() + ";" +
                            config.GetRouteServiceAddress();
    size_t start = 0;
    while (start <= addresses.size()) {
        size_t end = addresses.find(';', start);
        if (end == std::string::npos) end = addresses.size();
        EXPECT_EQ(0u, addresses.substr(start, end - start).find("127.")) << addresses;
        start = end + 1;
    }
}

TEST(GetHostFromUrl, Cases) {
    const std::pair<const char*, const char*> cases[] = {
        {"HTTP://Api.Example.invalid:8080/path/x", "Api.Example.invalid"},
        {"http://host.invalid", "host.invalid"},
        {"https://secure.invalid/a", "secure.invalid"},
        {"ftp://files.invalid/pub", "files.invalid"},
        {"FtP://files.invalid", "files.invalid"},
        {"gopher://old.invalid/", ""},
        {"host.invalid/path", ""},
        {"http:\\\\host.invalid\\path", ""},  // backslashes right after the scheme name
        {"http://host.invalid\\path\\x", "host.invalid"},
        {"http://user:secret@host.invalid/", "user"},
        {"http://", ""},
        {"", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(host, GetHostFromUrl(url)) << url;
    std::string huge = "http://" + std::string(100000, 'a') + ":1/x";
    EXPECT_EQ(std::string(100000, 'a'), GetHostFromUrl(huge));
}

TEST(MakeSafeFileName, Cases) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://img.example.invalid/group-icons/hk-1.png", "http___img.example.invalid_group_icons_hk_1.png"},
        {"中文.png", "____.png"},  // two GBK characters, two bytes each
        {"..\\..\\evil.exe", ".._.._evil.exe"},
        {"..", "__"},
        {".", "_"},
        {"", ""},
        {"AZaz09.", "AZaz09."},
    };
    for (const auto& [text, safe] : cases) EXPECT_EQ(safe, MakeSafeFileName(text)) << text;

    PathStore store;
    store.tempCacheDir = "C:\\t\\tempcache\\";
    std::string final, temp;
    EXPECT_TRUE(store.MakeDownloadPaths("http://a.invalid/x-1.png", final, temp));
    EXPECT_EQ("C:\\t\\tempcache\\http___a.invalid_x_1.png", final);
    EXPECT_EQ("C:\\t\\tempcache\\temp_http___a.invalid_x_1.png", temp);
}

TEST(PathText, Cases) {
    EXPECT_EQ("C:\\a\\", AddTrailingBackslash("C:\\a"));
    EXPECT_EQ("C:\\a\\", AddTrailingBackslash("C:\\a\\"));
    EXPECT_EQ("", AddTrailingBackslash(""));
    EXPECT_EQ("C:\\a", RemoveTrailingBackslash("C:\\a\\"));
    EXPECT_EQ("C:\\a", RemoveTrailingBackslash("C:\\a"));
    EXPECT_EQ("", RemoveTrailingBackslash(""));
    EXPECT_EQ("C:\\a\\b.txt", JoinPath("C:\\a", "b.txt"));
    EXPECT_EQ("C:\\a\\b.txt", JoinPath("C:\\a\\", "b.txt"));
}

TEST(PathFiles, CreateAndDelete) {
    std::string root = TempFolder() + "vexa-paths-" + std::to_string(GetCurrentProcessId());
    std::string deep = root + "\\one\\two\\three";
    ASSERT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(IsFolder(deep));
    EXPECT_TRUE(CreateDirectoryPath(deep + "\\"));  // exists already

    std::string file = deep + "\\f.txt";
    WriteText(file, "x");
    EXPECT_FALSE(CreateDirectoryPath(file));
    EXPECT_TRUE(DeleteFilePath(file));
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(DeleteFilePath(file));               // missing counts as deleted
    EXPECT_FALSE(DeleteFilePath(deep));              // never a folder
    EXPECT_TRUE(IsFolder(deep));
    EXPECT_FALSE(DeleteFilePath("C:\\" + std::string(257, 'n')));  // longer than 259

    for (std::string p = deep; p.size() >= root.size(); p = p.substr(0, p.rfind('\\'))) {
        RemoveDirectoryW(AnsiToWide(p).c_str());
    }
}

TEST(CreateTempSubfolder, FileInTheWayMovesToTheNextName) {
    const std::string name = "VexaIoTestFolder";
    std::string temp = TempFolder();
    for (const std::string& n : {name, name + "0", name + "1"}) {
        RemoveDirectoryW(AnsiToWide(temp + n).c_str());
        DeleteFileW(AnsiToWide(temp + n).c_str());
    }
    std::string path;
    ASSERT_TRUE(CreateTempSubfolder(name, path));
    EXPECT_EQ(temp + name, path);
    EXPECT_TRUE(IsFolder(path));
    ASSERT_TRUE(CreateTempSubfolder(name, path));  // an existing folder is taken again
    EXPECT_EQ(temp + name, path);

    RemoveDirectoryW(AnsiToWide(temp + name).c_str());
    WriteText(temp + name, "in the way");
    ASSERT_TRUE(CreateTempSubfolder(name, path));
    EXPECT_EQ(temp + name + "0", path);
    EXPECT_TRUE(IsFolder(path));

    DeleteFileW(AnsiToWide(temp + name).c_str());
    RemoveDirectoryW(AnsiToWide(temp + name + "0").c_str());
}

TEST(PathCreater, FillsTheStoreUnderTheWorkingFolder) {
    PathCreater creater;
    EXPECT_FALSE(creater.CreatePaths(nullptr));
    PathStore store;
    ASSERT_TRUE(creater.CreatePaths(&store));
    std::string base = store.GetBaseDir();
    ASSERT_FALSE(base.empty());
    EXPECT_EQ('\\', base.back());
    EXPECT_EQ(0u, base.find(TempFolder() + "VexaVPN")) << base;
    EXPECT_EQ(base + "vpncache", store.GetCacheDbPath());
    EXPECT_EQ(base + "tempcache\\", store.GetTempCacheDir());
    EXPECT_EQ(base + "vpnagent.exe", store.GetAgentLaunchPath());
    EXPECT_EQ(base + "vpnagent.conf", store.GetAgentConfPath());
    EXPECT_TRUE(IsFolder(store.GetTempCacheDir()));
}

// A cache file and an agent configuration of the test's own.
class UrlConfigStore : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TempFolder() + "vexa-urlconfig-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryPath(folder);
        DeleteFilePath(folder + "\\vpncache");
        DeleteFilePath(conf());
        ASSERT_TRUE(db.Open(folder + "\\vpncache", "bluemaple"));
        db.CreateTable({"username", "password", "devicecode", "loginurl", "updateurl", "homepage", "supporturl",
                        "downversion", "group_id", "logurl", "logamout", "logupdatetime"});
        std::string path = conf();
        SetAgentConfPathProvider([path] { return path; });
    }
    void TearDown() override {
        SetAgentConfPathProvider(nullptr);
        db.Close();
        DeleteFilePath(folder + "\\vpncache");
        DeleteFilePath(conf());
        RemoveDirectoryW(AnsiToWide(folder).c_str());
    }
    std::string conf() const { return folder + "\\vpnagent.conf"; }
    std::string Row(const char* key) {
        std::string v = "<missing>";
        db.GetValue(key, v);
        return v;
    }
    std::string SkipProxy() {
        char buffer[8192] = {};
        GetPrivateProfileStringA("General", "skip-proxy", "<none>", buffer, sizeof(buffer), conf().c_str());
        return buffer;
    }
    std::string folder;
    CacheDB db;
};

TEST_F(UrlConfigStore, EmptyOrLogOnlyCacheLoadsNothing) {
    UrlConfig config;
    config.SetDatabase(&db);
    EXPECT_FALSE(config.LoadFromCache());
    EXPECT_FALSE(config.IsValid());
    db.UpdateValue("logamout", "5");
    db.UpdateValue("logupdatetime", "60");
    EXPECT_FALSE(config.LoadFromCache());
    EXPECT_EQ("", config.GetLogAmount());

    UrlConfig unbound;
    EXPECT_FALSE(unbound.LoadFromCache());
}

TEST_F(UrlConfigStore, CachedConfigurationLoadsAllEightValues) {
    const std::pair<const char*, const char*> rows[] = {
        {"loginurl", "http://api.one.invalid:8080/api/"}, {"updateurl", "http://dl.invalid/new.exe"},
        {"homepage", "http://home.invalid/"},             {"supporturl", "http://kefu.invalid/"},
        {"downversion", "1.16"},                          {"logurl", "http://log.invalid/"},
        {"logamout", "5"},                                {"logupdatetime", "60"}};
    for (const auto& [k, v] : rows) ASSERT_TRUE(db.UpdateValue(k, v));
    UrlConfig config;
    config.SetDatabase(&db);
    ASSERT_TRUE(config.LoadFromCache());
    EXPECT_TRUE(config.IsValid());
    EXPECT_FALSE(config.IsUpdated());
    EXPECT_EQ("http://api.one.invalid:8080/api/", config.GetLoginUrl());
    EXPECT_EQ("http://dl.invalid/new.exe", config.GetUpdateUrl());
    EXPECT_EQ("http://home.invalid/", config.GetHomepage());
    EXPECT_EQ("http://kefu.invalid/", config.GetSupportUrl());
    EXPECT_EQ("1.16", config.GetDownVersion());
    EXPECT_EQ("http://log.invalid/", config.GetLogUrl());
    EXPECT_EQ("5", config.GetLogAmount());
    EXPECT_EQ("60", config.GetLogUpdateTime());
    EXPECT_EQ(",api.one.invalid", SkipProxy());  // a missing file is created
}

TEST_F(UrlConfigStore, SavingWithoutAddressesWritesNothing) {
    UrlConfig config;
    config.SetDatabase(&db);
    config.SetLogAmount("5");
    EXPECT_FALSE(config.SaveToCache());
    EXPECT_EQ("", Row("logamout"));

    UrlConfig unbound;
    unbound.loginUrl = "http://x.invalid/";
    EXPECT_TRUE(unbound.SaveToCache());  // nothing to write to, still true
}

TEST_F(UrlConfigStore, CopyTakesEveryFieldAndSavesIt) {
    UrlConfig stored;
    stored.SetDatabase(&db);
    EXPECT_FALSE(stored.CopyFrom(nullptr));
    ModelBase other;
    EXPECT_FALSE(stored.CopyFrom(&other));

    UrlConfig answer;
    answer.loginUrl = "http://api.two.invalid/api/";
    answer.downVersion = "1.20";
    answer.updateUrl = "http://dl.invalid/";
    answer.homepage = "http://home.invalid/";
    answer.supportUrl = "http://kefu.invalid/";
    answer.logUrl = "http://log.invalid/";
    answer.SetTrafficMultipleText("-3");
    answer.logAmount = "7";
    answer.logUpdateTime = "30";
    answer.storeCheck = "1.15";
    answer.SetValid(true);
    answer.SetUpdated(true);
    ASSERT_TRUE(stored.CopyFrom(&answer));
    EXPECT_FALSE(stored.IsValid());  // flags are not copied
    EXPECT_EQ("http://api.two.invalid/api/", stored.GetLoginUrl());
    EXPECT_EQ("1.15", stored.GetStoreCheck());
    EXPECT_FLOAT_EQ(1.0f, stored.GetTrafficMultiple());
    EXPECT_EQ("http://api.two.invalid/api/", Row("loginurl"));
    EXPECT_EQ("1.20", Row("downversion"));
    EXPECT_EQ("7", Row("logamout"));
    EXPECT_EQ("30", Row("logupdatetime"));
    EXPECT_EQ(",api.two.invalid", SkipProxy());

    answer.SetTrafficMultipleText("2.5");
    stored.CopyFrom(&answer);
    EXPECT_FLOAT_EQ(2.5f, stored.GetTrafficMultiple());
    EXPECT_EQ(",api.two.invalid", SkipProxy());  // listed once
}

TEST_F(UrlConfigStore, SkipProxyListGrowsOnlyByPlainNewHosts) {
    struct Case {
        const char* before;
        const char* host;
        const char* after;
    };
    const Case cases[] = {
        {"a.example.invalid,b.example.invalid", "b.example.invalid", "a.example.invalid,b.example.invalid"},
        {"a.example.invalid,b.example.invalid", "example", "a.example.invalid,b.example.invalid"},
        {"a.example.invalid,b.example.invalid", "c.invalid", "a.example.invalid,b.example.invalid,c.invalid"},
        {"", "c.invalid", ",c.invalid"},
        {"a.invalid", "", "a.invalid"},
        {"a.invalid", "evil.invalid\r\n[Rule]\r\nFINAL,DIRECT", "a.invalid"},
        {"a.invalid", "x=y", "a.invalid"},
        {"a.invalid", "[General]", "a.invalid"},
        {"a.invalid", "127.0.0.1:8080", "a.invalid,127.0.0.1:8080"},
    };
    for (const Case& c : cases) {
        WriteText(conf(), std::string("[General]\r\nskip-proxy=") + c.before + "\r\nlocalport=1\r\n");
        AddHostToSkipProxy(conf(), c.host);
        EXPECT_EQ(c.after, SkipProxy()) << c.host;
        EXPECT_NE(std::string::npos, ReadText(conf()).find("localport=1")) << c.host;
        EXPECT_EQ(std::string::npos, ReadText(conf()).find("[Rule]")) << c.host;
    }
}

TEST_F(UrlConfigStore, LongListIsNeverCutWhenWrittenBack) {
    std::string longList;
    while (longList.size() < 6000) longList += "host" + std::to_string(longList.size()) + ".invalid,";
    longList += "last.invalid";
    WriteText(conf(), "[General]\r\nskip-proxy=" + longList + "\r\n");
    ASSERT_TRUE(AddHostToSkipProxy(conf(), "new.invalid"));
    EXPECT_EQ(longList + ",new.invalid", SkipProxy());
}

TEST_F(UrlConfigStore, ConcurrentWritersLoseNoHost) {
    WriteText(conf(), "[General]\r\nskip-proxy=first.invalid\r\n");
    auto add = [this](const char* prefix) {
        for (int i = 0; i < 25; ++i) AddHostToSkipProxy(conf(), prefix + std::to_string(i) + ".invalid");
    };
    std::thread a(add, "left"), b(add, "right");
    a.join();
    b.join();
    std::string list = SkipProxy();
    for (const char* prefix : {"left", "right"}) {
        for (int i = 0; i < 25; ++i) {
            std::string host = prefix + std::to_string(i) + ".invalid,";
            EXPECT_NE(std::string::npos, (list + ",").find(host)) << host;
        }
    }
}

TEST(AgentConfPath, EmptyUntilAProviderIsInstalled) {
    SetAgentConfPathProvider(nullptr);
    EXPECT_EQ("", GetAgentConfPath());
    UrlConfig config;
    config.loginUrl = "http://x.invalid/";
    config.AddLoginHostToSkipProxy();  // no file to touch: nothing happens
    SetAgentConfPathProvider([] { return std::string("C:\\x\\vpnagent.conf"); });
    EXPECT_EQ("C:\\x\\vpnagent.conf", GetAgentConfPath());
    SetAgentConfPathProvider(nullptr);
}

TEST(IsPurchaseEnabled, VersionMustBeAbsentFromTheStoreCheck) {
    UrlConfig* url = xsingleton<Configure>::GetInstance()->GetUrlConfig();
    std::string version = xsingleton<Configure>::GetInstance()->GetVpnConfig()->GetVersion();
    ASSERT_FALSE(version.empty());
    url->SetStoreCheck("");
    EXPECT_FALSE(IsPurchaseEnabled());
    url->SetStoreCheck("0.1,0.2");
    EXPECT_TRUE(IsPurchaseEnabled());
    url->SetStoreCheck("0.1," + version + ",0.2");
    EXPECT_FALSE(IsPurchaseEnabled());
    url->SetStoreCheck("");
}

}  // namespace
