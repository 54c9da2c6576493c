// libcurl's global initialisation, once per test program, as the application does at
// start-up.
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

class CurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { curl_global_init(CURL_GLOBAL_ALL); }
    void TearDown() override { curl_global_cleanup(); }
};

const auto* const kCurl = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

}  // namespace
